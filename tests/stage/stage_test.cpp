/*
 * Builds whole stages on a headless window and checks renderer choice, layout, page flips, message
 * layers, input, movies and resets. Settings go into the shared dynamic variables before Make()
 * constructs the stage, and fakes handed over in the options record what the stage calls. Tree
 * changes land on a back page and reach the screen after Flip, so many tests set a child, flip,
 * render and then read pixels. Widgets and free message layers are drawn without that step.
 */
#include "stage/stage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "graphics/png_loader.h"
#include "graphics/soft/soft_renderer.h"
#include "layer/layer.h"
#include "platform/dynamic_variables.h"
#include "stage_test_support.h"

namespace velmora {
namespace {

using test::ImageNode;
using test::ScreenPixel;

// The start values of -1 match no expected result, so a call that never came cannot pass for a
// correct one.
struct CFakeInput : IStageInput {
    float scale = -1, x = -1, y = -1;
    void SetScale(float s) override { scale = s; }
    void SetOffset(float ox, float oy) override {
        x = ox;
        y = oy;
    }
};

// Counts its passes; stands for widgets and message layers.
class CCounter : public CTextLayer {
public:
    CCounter() : CTextLayer(nullptr, nullptr, nullptr) {}
    // A clone remains a CCounter and starts with the counts of its source; copyValues makes no
    // difference. It is not made by the factory, so it does not appear in m_made.
    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override { return std::make_shared<CCounter>(*this); }
    void SetEncoding(int e) override { encoding = e; }
    // Neither pass calls the base class, so a counter draws nothing and can sit in a stage without
    // changing its pixels.
    void OnRender(const CMatrix2D&, float, int) override { ++renders; }
    void OnInput(const CMatrix2D&, float, int) override { ++inputs; }
    int renders = 0, inputs = 0, encoding = -1;
};

struct CFakeMovie : IMoviePlayer {
    bool open = false;
    int repositions = 0, updates = 0, renders = 0;
    // Returns false, meaning success, after setting open. Tests set the flag themselves to put the
    // stage into movie mode.
    bool Play(const std::string&) override { return !(open = true); }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    void Reposition() override { ++repositions; }
    void Update() override { ++updates; }
    void Render() override { ++renders; }
};

class StageTest : public ::testing::Test {
protected:
    // Gives defaults that a test may override before it calls Make(): software rendering and an
    // 800x600 game.
    void SetUp() override {
        CDynamicVariables::Destroy();
        Config().SetMap("ApplicationArguments", {{"fsr", ""}});
        Config().SetInt("ini.Width", 800);
        Config().SetInt("ini.Height", 600);
    }
    void TearDown() override { CDynamicVariables::Destroy(); }
    static CDynamicVariables& Config() { return CDynamicVariables::Instance(); }

    // Call it once per test: a second call replaces m_window and frees the window whose pointer
    // the first stage was given.
    std::unique_ptr<CStage> Make(int clientWidth, int clientHeight) {
        m_window = std::make_unique<CHeadlessWindow>(clientWidth, clientHeight);
        SStageOptions options;
        options.window = m_window.get();
        options.input = &m_input;
        options.fileFactory = std::make_shared<CFileFactory>();
        options.messageLayers = [this](ILayerFactory&, ISurfaceFactory&) {
            auto layer = std::make_shared<CCounter>();
            m_made.push_back(layer);
            return layer;
        };
        options.moviePlayer = [this](CStage&) {
            auto movie = std::make_unique<CFakeMovie>();
            m_movie = movie.get();
            return movie;
        };
        return std::make_unique<CStage>(std::move(options));
    }

    // Stages are locals of the tests and so are gone before the fixture's window and input are
    // destroyed.
    std::unique_ptr<CHeadlessWindow> m_window;
    CFakeInput m_input;
    // Holds the factory's layers in order of creation. Sharing ownership keeps their counts
    // readable after the stage drops them.
    std::vector<std::shared_ptr<CCounter>> m_made;
    CFakeMovie* m_movie = nullptr;
};

TEST_F(StageTest, ForcedSoftwareRendererAndGameSizeFromSettings) {
    auto stage = Make(800, 600);
    EXPECT_TRUE(stage->IsSoftware());
    EXPECT_TRUE(std::dynamic_pointer_cast<CSoftRenderer>(stage->GetRenderer()->GetActiveRenderer()));
    EXPECT_EQ(stage->GetGameWidth(), 800);
    EXPECT_EQ(stage->GetGameHeight(), 600);
    // Window and game have the same size, so input passes through unscaled and without offset.
    EXPECT_EQ(m_input.scale, 1.0f);
    EXPECT_EQ(m_input.x, 0.0f);
    EXPECT_FALSE(stage->GetSideLayerA()->IsVisible());
    EXPECT_FALSE(stage->GetSideLayerB()->IsVisible());
    EXPECT_EQ(stage->GetMaskSurface()->GetPixelBits(), PIXEL_BITS_8);
    EXPECT_EQ(stage->GetRuleSurface()->GetWidth(), 800);
}

TEST_F(StageTest, FallsBackToSoftwareWhenOpenGlCannotStart) {
    // A window without a native handle cannot carry an OpenGL context.
    Config().SetMap("ApplicationArguments", {});
    auto stage = Make(320, 200);
    EXPECT_TRUE(stage->IsSoftware());
    // Index 1 shows that another renderer was tried first and passed over; when software is forced
    // the index is 0.
    EXPECT_EQ(stage->GetRenderer()->GetActiveIndex(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<CSoftRenderer>(stage->GetRenderer()->GetActiveRenderer()));
}

TEST_F(StageTest, ConfigurationForcesSoftwareToo) {
    Config().SetMap("ApplicationArguments", {});
    Config().SetBool("ini.ForceSoftwareRender", true);
    auto stage = Make(320, 200);
    EXPECT_TRUE(stage->IsSoftware());
    // Forced software mode never tries the hardware renderer.
    EXPECT_EQ(stage->GetRenderer()->GetActiveIndex(), 0);
}

// The window size differs from the fixture's 800x600 default, so the result can come from nowhere
// but the window.
TEST_F(StageTest, ZeroGameSizeTakesTheWindowSize) {
    Config().SetInt("ini.Width", 0);
    Config().SetInt("ini.Height", 0);
    auto stage = Make(640, 480);
    EXPECT_EQ(stage->GetGameWidth(), 640);
    EXPECT_EQ(stage->GetGameHeight(), 480);
}

TEST_F(StageTest, WiderWindowGetsSideAreasAndInputMapping) {
    auto stage = Make(1280, 600);
    EXPECT_FLOAT_EQ(stage->GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(stage->GetSideX(), 240.0f);
    EXPECT_TRUE(stage->GetSideLayerA()->IsVisible());
    EXPECT_TRUE(stage->GetSideLayerB()->IsVisible());
    EXPECT_EQ(stage->GetSideSurface()->GetWidth(), 240);
    EXPECT_EQ(stage->GetSideSurface()->GetHeight(), 600);
    // The margin is (1280 - 800) / 2 = 240, and the second bar starts at 240 + 800 = 1040.
    EXPECT_EQ(stage->GetSideLayerB()->GetX(), 1040);
    EXPECT_EQ(m_input.scale, 1.0f);
    EXPECT_EQ(m_input.x, 240.0f);

    // The game picture lands between the bars.
    stage->GetRootLayer()->SetChild("bg", ImageNode(*stage, 0x336699, 800, 600));
    stage->Flip();
    stage->Render();
    // The probes sit on both sides of each seam: 240 and 1039 are the first and last game columns,
    // 239 and 1040 the nearest bar columns.
    EXPECT_EQ(ScreenPixel(*stage, 240, 0), 0x336699u);
    EXPECT_EQ(ScreenPixel(*stage, 1039, 599), 0x336699u);
    EXPECT_EQ(ScreenPixel(*stage, 239, 10), 0u);
    EXPECT_EQ(ScreenPixel(*stage, 1040, 10), 0u);
}

TEST_F(StageTest, SideCutCropsInsteadOfBars) {
    Config().SetBool("ini.SideCut", true);
    auto stage = Make(1280, 600);
    // The width decides: 1280 / 800 = 1.6 makes the picture 960 high, and (600 - 960) / 2 = -180
    // cuts the same amount off top and bottom. Input uses the inverse, 0.625.
    EXPECT_FLOAT_EQ(stage->GetScale(), 1.6f);
    EXPECT_FLOAT_EQ(stage->GetSideY(), -180.0f);
    EXPECT_FALSE(stage->GetSideLayerA()->IsVisible());
    EXPECT_FLOAT_EQ(m_input.scale, 800.0f / 1280.0f);
    EXPECT_FLOAT_EQ(m_input.y, -180.0f);
}

TEST_F(StageTest, SidePictureIsTiledIntoBothBars) {
    const auto dir = std::filesystem::temp_directory_path() / "velmora_stage_side";
    std::filesystem::create_directories(dir);
    CSurface picture;
    ASSERT_FALSE(picture.Init(2, 2, PIXEL_BITS_24, 0));
    const uint32_t colours[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    // The index runs row by row: i / 2 is the row and i % 2 the column. Pixels of a 24-bit surface
    // take four bytes here, so whole words can be stored.
    for (int i = 0; i < 4; ++i) reinterpret_cast<uint32_t*>(picture.GetLine(i / 2))[i % 2] = colours[i];
    std::vector<uint8_t> png;
    ASSERT_FALSE(CPng::Save(picture, png, -1));
    const auto file = dir / "side.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // The path must be set before Make(), since the picture is already expected to be loaded when
    // the constructor returns.
    Config().SetString("ini.SidePicture", file.string());

    auto stage = Make(1280, 600);
    ASSERT_TRUE(stage->GetSidePicture());
    stage->Render();
    // Each bar is tiled from its own top-left corner.
    EXPECT_EQ(ScreenPixel(*stage, 0, 0), 0x102030u);
    // Column 3 % 2 = 1 and row 2 % 2 = 0 pick the second colour. In the other bar, x 1041 is local
    // column 1 and row 3 wraps to 1, which picks the fourth.
    EXPECT_EQ(ScreenPixel(*stage, 3, 2), 0x405060u);
    EXPECT_EQ(ScreenPixel(*stage, 1040, 1), 0x708090u);
    EXPECT_EQ(ScreenPixel(*stage, 1041, 3), 0xA0B0C0u);
    std::filesystem::remove_all(dir);
}

TEST_F(StageTest, MissingSidePictureLeavesBlackBars) {
    Config().SetString("ini.SidePicture", "no/such/picture");
    auto stage = Make(1280, 600);
    // A picture that cannot be loaded is no failure: the stage is still built, with a null side
    // picture and its bars left black.
    EXPECT_FALSE(stage->GetSidePicture());
    stage->Render();
    EXPECT_EQ(ScreenPixel(*stage, 5, 5), 0u);
}

TEST_F(StageTest, FlipCommitsBackPageAndEndsTransition) {
    auto stage = Make(800, 600);
    auto root = stage->GetRootLayer();
    root->SetChild("bg", ImageNode(*stage, 0x00FF00, 10, 10));
    // The new child is on the back page, so the shown page is still empty; the count at the end
    // proves that Flip moved it.
    EXPECT_TRUE(root->GetChildren().empty());
    stage->SetTransitionState(2);
    stage->GetTransitionLayer()->SetMask(stage->GetMaskSurface());
    ASSERT_TRUE(stage->GetTransitionLayer()->GetMask());
    // Cleared first so that the true found after Flip must have been set by Flip.
    stage->SetCapturePending(false);
    stage->Flip();
    EXPECT_EQ(stage->GetTransitionState(), 0);
    EXPECT_TRUE(stage->IsCapturePending());
    EXPECT_FALSE(stage->GetTransitionLayer()->GetMask());
    EXPECT_EQ(root->GetChildren().count("bg"), 1u);
}

TEST_F(StageTest, CrossFadeDrawsBackPageOverForePage) {
    auto stage = Make(800, 600);
    auto root = stage->GetRootLayer();
    root->SetChild("bg", ImageNode(*stage, 0x0000FF, 800, 600));
    // This makes blue the shown page. The red node set next stays on the back page, which gives
    // the transition two different pictures.
    stage->Flip();
    root->SetChild("bg", ImageNode(*stage, 0xFF0000, 800, 600));
    stage->SetTransitionState(1);
    // Alpha 255 shows the back page in full, and 0 lets the shown page through. Testing both ends
    // avoids any rounding of the blend.
    stage->GetTransitionLayer()->SetAlpha(255);
    stage->Render();
    EXPECT_EQ(ScreenPixel(*stage, 400, 300), 0xFF0000u);
    // The first frame of the transition clears the pending flag, so the alpha 0 frame below runs
    // without a new capture.
    EXPECT_FALSE(stage->IsCapturePending());
    stage->GetTransitionLayer()->SetAlpha(0);
    stage->Render();
    EXPECT_EQ(ScreenPixel(*stage, 400, 300), 0x0000FFu);
}

TEST_F(StageTest, MessageLayerRegistryAttachAndDetach) {
    auto stage = Make(800, 600);
    // The constructor makes one message layer, registered under the empty name, current from the
    // start and not attached to the tree.
    ASSERT_EQ(m_made.size(), 1u);
    EXPECT_EQ(stage->GetCurrentMessageLayer(), m_made[0]);
    EXPECT_FALSE(stage->GetMessageLayers().at("").attached);

    auto root = stage->GetRootLayer();
    // The second argument is 1 to attach, -1 to detach and 0 to select alone. An unknown name
    // makes a new layer through the factory.
    stage->SelectMessageLayer("msg", 1);
    ASSERT_EQ(m_made.size(), 2u);
    auto first = stage->GetCurrentMessageLayer();
    EXPECT_EQ(first, m_made[1]);
    EXPECT_TRUE(stage->GetMessageLayers().at("msg").attached);
    ASSERT_TRUE(root->FindChild("msg"));
    EXPECT_EQ(root->FindChild("msg")->GetBackContent(), std::static_pointer_cast<IDisplayObject>(first));

    // Attaching again re-attaches a copy; the old object is no longer current.
    stage->SelectMessageLayer("msg", 1);
    // The copy does not come from the factory, so m_made still holds two layers at the end.
    auto second = stage->GetCurrentMessageLayer();
    EXPECT_NE(second, first);
    EXPECT_EQ(root->FindChild("msg")->GetBackContent(), std::static_pointer_cast<IDisplayObject>(second));

    stage->SelectMessageLayer("msg", -1);
    EXPECT_FALSE(stage->GetMessageLayers().at("msg").attached);
    EXPECT_FALSE(root->FindChild("msg"));

    stage->SelectMessageLayer("", 0);
    EXPECT_EQ(stage->GetCurrentMessageLayer(), m_made[0]);
    EXPECT_EQ(m_made.size(), 2u);
}

TEST_F(StageTest, FreeMessageLayersAndWidgetsDrawnAndTakeInputAttachedOnesNot) {
    auto stage = Make(800, 600);
    // Attaching puts this layer into the tree, so from here on it is drawn as part of a page,
    // while m_made[0] stays free.
    stage->SelectMessageLayer("talk", 1);
    auto widget = std::make_shared<CCounter>();
    stage->GetWidgets()["slider"] = widget;
    auto free = m_made[0];
    auto attached = std::dynamic_pointer_cast<CCounter>(stage->GetCurrentMessageLayer());
    stage->Render();
    stage->ProcessInput();
    EXPECT_EQ(free->renders, 1);
    EXPECT_EQ(free->inputs, 1);
    EXPECT_EQ(widget->renders, 1);
    EXPECT_EQ(widget->inputs, 1);
    // Not yet on the shown page, and never drawn by the stage itself.
    EXPECT_EQ(attached->renders, 0);
    // The flip brings the attached layer onto the shown page. Its count then rises to 1, not 2, as
    // the stage does not draw it a second time by itself.
    stage->Flip();
    stage->Render();
    EXPECT_EQ(attached->renders, 1);
    EXPECT_EQ(free->renders, 2);
}

TEST_F(StageTest, NothingTakesInputDuringTransition) {
    auto stage = Make(800, 600);
    auto widget = std::make_shared<CCounter>();
    stage->GetWidgets()["w"] = widget;
    // A nonzero transition state is enough to block input for widgets and message layers alike.
    stage->SetTransitionState(1);
    stage->ProcessInput();
    EXPECT_EQ(widget->inputs, 0);
    EXPECT_EQ(m_made[0]->inputs, 0);
}

TEST_F(StageTest, OpenMovieTakesTheFrameButNotInput) {
    auto stage = Make(800, 600);
    auto widget = std::make_shared<CCounter>();
    stage->GetWidgets()["w"] = widget;
    ASSERT_NE(m_movie, nullptr);
    stage->Render();
    EXPECT_EQ(widget->renders, 1);
    EXPECT_EQ(m_movie->renders, 0);
    m_movie->open = true;
    stage->Render();
    // Update passes input on to the widget and updates the movie, though the Render before it left
    // the widget undrawn.
    stage->Update(0);
    EXPECT_EQ(widget->renders, 1);
    EXPECT_EQ(m_movie->renders, 1);
    EXPECT_EQ(widget->inputs, 1);
    EXPECT_EQ(m_movie->updates, 1);
    stage->ResetScreen();
    EXPECT_EQ(m_movie->repositions, 1);
}

TEST_F(StageTest, DeleteLayerListsTheSubtree) {
    auto stage = Make(800, 600);
    auto root = stage->GetRootLayer();
    // The dotted path also creates the nodes in between, which is why ui and ui.menu turn up in
    // the list without having been set here.
    root->SetChild("ui.menu.button", ImageNode(*stage, 0xFFFFFF, 4, 4));
    root->SetChild("ui.bar", ImageNode(*stage, 0xFFFFFF, 4, 4));
    root->SetChild("bg", ImageNode(*stage, 0xFFFFFF, 4, 4));
    std::vector<std::string> names;
    stage->DeleteLayer("ui", &names);
    EXPECT_EQ(names, (std::vector<std::string>{"ui", "ui.bar", "ui.menu", "ui.menu.button"}));
    EXPECT_FALSE(root->FindChild("ui"));
    EXPECT_TRUE(root->FindChild("bg"));
    // An unknown name adds nothing, and the list is not emptied first: the four names from the
    // earlier call remain.
    stage->DeleteLayer("nothing", &names);
    EXPECT_EQ(names.size(), 4u);
}

TEST_F(StageTest, ResetMakesNewTreeAndDefaultMessageLayers) {
    auto stage = Make(800, 600);
    stage->SelectMessageLayer("talk", 1);
    stage->GetWidgets()["w"] = std::make_shared<CCounter>();
    // Holding the old root keeps its address in use, so the new root cannot be placed there and
    // compare equal by chance.
    auto oldRoot = stage->GetRootLayer();
    stage->Reset(2);
    EXPECT_NE(stage->GetRootLayer(), oldRoot);
    EXPECT_TRUE(stage->GetWidgets().empty());
    ASSERT_EQ(stage->GetMessageLayers().size(), 2u);
    EXPECT_TRUE(stage->GetMessageLayers().count("backlog"));
    // The current layer must be the new one under the empty name, not the "talk" layer selected
    // before the reset. The argument of Reset arrives at the new layers as their encoding.
    EXPECT_EQ(stage->GetCurrentMessageLayer(), stage->GetMessageLayers().at("").layer);
    EXPECT_EQ(m_made.back()->encoding, 2);
}

TEST_F(StageTest, FullscreenToggleCallsHookAndRelayouts) {
    auto stage = Make(800, 600);
    std::vector<bool> calls;
    // The hook receives the mode being entered, so two toggles from windowed mode give true, then
    // false.
    stage->SetFullscreenHook([&](bool on) { calls.push_back(on); });
    stage->ToggleFullscreen();
    stage->ToggleFullscreen();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(stage->IsFullscreen());
}

}  // namespace
}  // namespace velmora
