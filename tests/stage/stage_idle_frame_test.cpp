// Frames where nothing changed: the software screen keeps the last composed
// picture and shows it again, and every kind of change still reaches the
// next frame.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "graphics/soft/soft_renderer.h"
#include "layer/animation_layer.h"
#include "layer/tween/tween_registry.h"
#include "platform/clock.h"
#include "platform/dynamic_variables.h"
#include "stage/stage.h"
#include "stage_test_support.h"
#include "support/case_name.h"
#include "support/virtual_clock.h"

namespace velmora {
namespace {

using test::ImageNode;
using test::ScreenPixel;

// The colours differ from one another, so a pixel read back names its source. No case draws
// kPoison, which is why finding it again can mean just one thing: nothing was composed over it.
constexpr uint32_t kBackground = 0x102030;
constexpr uint32_t kSprite = 0xC08040;
constexpr uint32_t kNew = 0x30E070;
constexpr uint32_t kPoison = 0xABCDEF;

// Play returns false for success, hence the negated assignment: it sets open to true and returns
// !true. The movie test sets open directly and does not go through Play.
struct CFakeMovie : IMoviePlayer {
    bool open = false;
    bool Play(const std::string&) override { return !(open = true); }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    void Reposition() override {}
    void Update() override {}
    void Render() override {}
};

class StageIdleFrame : public ::testing::Test {
protected:
    // The settings have to be in place before the CStage constructor runs. Destroying the instance
    // first drops whatever an earlier test left there.
    void SetUp() override {
        CDynamicVariables::Destroy();
        auto& config = CDynamicVariables::Instance();
        // The "fsr" key forces the software renderer; without it the cast in Screen() could not be
        // relied on.
        config.SetMap("ApplicationArguments", {{"fsr", ""}});
        config.SetInt("ini.Width", 64);
        config.SetInt("ini.Height", 48);
        SStageOptions options;
        options.window = &m_window;
        options.input = &m_input;
        options.fileFactory = std::make_shared<CFileFactory>();
        options.messageLayers = [](ILayerFactory& layers, ISurfaceFactory& surfaces) {
            return std::make_shared<CTextLayer>(nullptr, &layers, &surfaces);
        };
        options.moviePlayer = [this](CStage&) {
            auto movie = std::make_unique<CFakeMovie>();
            // The stage owns the movie, so this raw pointer is good just as long as m_stage lives.
            m_movie = movie.get();
            return movie;
        };
        m_stage = std::make_unique<CStage>(std::move(options));
        // The background covers the full 64x48 screen. A composed frame therefore overwrites pixel
        // (0, 0), where Poison() puts its mark.
        Root().SetChild("bg", ImageNode(*m_stage, kBackground, 64, 48));
        m_sprite = ImageNode(*m_stage, kSprite, 16, 16);
        // A 16x16 sprite at (8, 8) covers 8 to 23 on both axes, so (10, 10) shows the sprite until
        // a case changes it.
        m_sprite->SetX(8);
        m_sprite->SetY(8);
        Root().SetChild("sprite", m_sprite);
        // SetChild works on the back page; Flip brings both nodes to the shown page.
        m_stage->Flip();
    }
    void TearDown() override {
        // The tween registry is not owned by the fixture, so a fade still running here would carry
        // over into the next test.
        TweenRegistry().Clear();
        m_stage.reset();
        CDynamicVariables::Destroy();
    }

    CVelmoraLayer& Root() { return *m_stage->GetRootLayer(); }
    CSurface& Screen() {
        auto soft = std::dynamic_pointer_cast<CSoftRenderer>(m_stage->GetRenderer()->GetActiveRenderer());
        EXPECT_TRUE(soft);
        return *soft->GetScreen();
    }
    // Marks the screen where any composed frame draws the background: the
    // mark survives only a frame that composed nothing.
    void Poison() { std::memcpy(Screen().GetLine(0), &kPoison, 3); }
    // Pixel (0, 0) is the one that Poison() marks. Call this after a Render; straight after
    // Poison() it is true whatever the stage does.
    bool PoisonKept() { return ScreenPixel(*m_stage, 0, 0) == kPoison; }
    // Composes the first frames (a new stage clears two), then shows an
    // idle one.
    void RenderIdle() {
        m_stage->Render();
        m_stage->Render();
        Poison();
        m_stage->Render();
        // A failed ASSERT leaves just this helper, not the test that called it. The caller would
        // go on from a state that is not idle.
        ASSERT_TRUE(PoisonKept()) << "the idle frame was composed";
    }
    std::shared_ptr<ILayer> SpriteLayer() { return m_sprite->GetForeLayer(); }
    // Init returns false on success. The alpha byte is set to FF for an opaque layer, and callers
    // pass plain RGB colours.
    std::shared_ptr<ILayer> SolidLayer(uint32_t colour, int w, int h) {
        auto surface = m_stage->GetSurfaceFactory()->CreateSurface();
        EXPECT_FALSE(surface->Init(w, h, PIXEL_BITS_24, 0));
        surface->Fill(0xFF000000u | colour);
        auto layer = m_stage->GetLayerFactory()->CreateLayer();
        layer->SetSurface(surface);
        return layer;
    }

    CHeadlessWindow m_window{64, 48};
    struct CNoInput : IStageInput {
        void SetScale(float) override {}
        void SetOffset(float, float) override {}
    } m_input;
    // Members are destroyed in reverse order, so the stage would go before the window and input it
    // was given pointers to. TearDown resets it earlier still.
    CFakeMovie* m_movie = nullptr;
    std::unique_ptr<CStage> m_stage;
    std::shared_ptr<CVelmoraLayer> m_sprite;
};

// Two renders use up the clearing frames, the second is captured, and the third, an idle one, must
// match it byte for byte.
TEST_F(StageIdleFrame, SkippedFrameShowsTheComposedPicture) {
    // Over no background a second pass would blend the halves again.
    auto half = ImageNode(*m_stage, kNew, 8, 8);
    half->SetX(40);
    half->SetAlpha(128);
    Root().SetChild("half", half);
    m_stage->Flip();
    m_stage->Render();
    m_stage->Render();
    CSurface composed;
    m_stage->GetRenderer()->Capture(composed);
    m_stage->Render();
    CSurface idle;
    m_stage->GetRenderer()->Capture(idle);
    // The size is asserted before the rows are compared, since memcmp would read past the end of a
    // smaller capture.
    ASSERT_EQ(idle.GetWidth(), 64);
    ASSERT_EQ(idle.GetHeight(), 48);
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(std::memcmp(composed.GetLine(y), idle.GetLine(y), size_t(composed.GetPitch())), 0) << "row " << y;
    EXPECT_EQ(ScreenPixel(*m_stage, 10, 10), kSprite);
    Poison();
    m_stage->Render();
    EXPECT_TRUE(PoisonKept());
}

// Declared ahead because the types need each other: SChangeCase takes the fixture in its callback,
// and the fixture derives from WithParamInterface<SChangeCase>.
class StageIdleFrameChange;

struct SChangeCase {
    const char* what;
    std::function<void(StageIdleFrameChange&)> change;
    // Where the change shows and what colour it gives.
    int x, y;
    uint32_t colour;
};

// The using declarations make protected members public, so that the lambdas in the case table,
// which are not members, can reach them.
class StageIdleFrameChange : public StageIdleFrame, public ::testing::WithParamInterface<SChangeCase> {
public:
    using StageIdleFrame::m_sprite;
    using StageIdleFrame::m_stage;
    using StageIdleFrame::Root;
    using StageIdleFrame::SolidLayer;
    using StageIdleFrame::SpriteLayer;
};

// The mark left by RenderIdle() is still on the screen when the change is made. A single Render
// must wipe it and show the expected colour, and a second one must then leave a fresh mark alone.
TEST_P(StageIdleFrameChange, ShowsInTheNextFrame) {
    const SChangeCase& c = GetParam();
    RenderIdle();
    c.change(*this);
    m_stage->Render();
    EXPECT_FALSE(PoisonKept()) << c.what << ": not composed";
    EXPECT_EQ(ScreenPixel(*m_stage, c.x, c.y), c.colour) << c.what;
    // Once shown, the new picture is kept as well.
    Poison();
    m_stage->Render();
    EXPECT_TRUE(PoisonKept()) << c.what << ": composed again";
}

using F = StageIdleFrameChange;

// Each probe point lies where old and new picture differ. Moved to x 40, the sprite covers 40 to
// 55, so (44, 12) is inside. Scaled, it must reach x 36, past its old edge at 23. Clipped to 4x4
// it ends at 11, which bares (14, 14). Turned by 180 degrees about its corner (8, 8), it extends
// up and left over (4, 4).
INSTANTIATE_TEST_SUITE_P(
    Cases, StageIdleFrameChange,
    ::testing::Values(
        SChangeCase{"moved", [](F& f) { f.m_sprite->SetX(40); }, 44, 12, kSprite},
        SChangeCase{"faded out", [](F& f) { f.m_sprite->SetAlpha(0); }, 10, 10, kBackground},
        SChangeCase{"hidden", [](F& f) { f.m_sprite->SetVisible(false); }, 10, 10, kBackground},
        SChangeCase{"scaled", [](F& f) { f.m_sprite->SetXScale(0x20000); }, 36, 10, kSprite},
        SChangeCase{"clipped", [](F& f) { f.m_sprite->SetClip(CRect::FromSize(0, 0, 4, 4)); }, 14, 14, kBackground},
        SChangeCase{"turned", [](F& f) { f.m_sprite->SetRotate(180); }, 4, 4, kSprite},
        SChangeCase{"child added",
                    [](F& f) {
                        auto top = ImageNode(*f.m_stage, kNew, 8, 8);
                        top->SetX(50);
                        top->SetY(30);
                        f.Root().SetChild("top", top);
                        // Without the Flip the new node would stay on the back page and the
                        // picture would not change.
                        f.m_stage->Flip();
                    },
                    52, 32, kNew},
        SChangeCase{"child removed",
                    [](F& f) {
                        // Setting a null child removes the node, again on the back page until the
                        // Flip.
                        f.Root().SetChild("sprite", nullptr);
                        f.m_stage->Flip();
                    },
                    10, 10, kBackground},
        SChangeCase{"surface drawn into",
                    [](F& f) {
                        // The pixels are written through a raw pointer, and memcpy tells the
                        // surface nothing. The change has to be noticed through the surface calls
                        // around it.
                        ISurface& s = *f.SpriteLayer()->GetSurface();
                        s.Lock();
                        for (int y = 0; y < s.GetHeight(); ++y)
                            for (int x = 0; x < s.GetWidth(); ++x) {
                                const uint32_t pixel = 0xFF000000u | kNew;
                                std::memcpy(s.GetLine(y) + x * 4, &pixel, 4);
                            }
                        s.Unlock();
                    },
                    10, 10, kNew},
        SChangeCase{"surface filled", [](F& f) { f.SpriteLayer()->GetSurface()->Fill(0xFF000000u | kNew); }, 10, 10,
                    kNew},
        SChangeCase{"surface replaced", [](F& f) { f.m_sprite->SetSurface(f.SolidLayer(kNew, 16, 16)->GetSurface()); },
                    10, 10, kNew},
        SChangeCase{"widget added", [](F& f) { f.m_stage->GetWidgets()["w"] = f.SolidLayer(kNew, 4, 4); }, 1, 1, kNew},
        SChangeCase{"overlay added", [](F& f) { f.m_stage->SetOverlay("o", f.SolidLayer(kNew, 4, 4)); }, 1, 1, kNew},
        SChangeCase{"message text",
                    [](F& f) {
                        auto block = std::make_shared<CTextLayer::COneBlock>();
                        block->width = 64;
                        block->height = 48;
                        auto c = std::make_shared<CTextLayer::COneChar>();
                        // The glyph is as large as the screen, so it hides the sprite at (10, 10)
                        // as well as the mark at (0, 0).
                        c->glyph = f.SolidLayer(kNew, 64, 48);
                        block->chars.push_back(c);
                        ASSERT_EQ(f.m_stage->GetCurrentMessageLayer()->AddBlock(block), 0);
                    },
                    10, 10, kNew},
        SChangeCase{"node fading by tween",
                    [](F& f) {
                        f.m_stage->FadeLayer("sprite", false);
                        const unsigned now = platform::TimeGetTime();
                        // The fade is stepped once at the current time and once 5000 later, which
                        // must finish it before the frame is drawn. A tween still running would
                        // keep composing and fail the second half of the test.
                        TweenRegistry().AdvanceTweens(now);
                        TweenRegistry().AdvanceTweens(now + 5000);
                    },
                    10, 10, kBackground}),
    test::CaseName<SChangeCase>);

TEST_F(StageIdleFrame, MessageTextChangesShowAfterIdleFrames) {
    auto block = std::make_shared<CTextLayer::COneBlock>();
    block->width = 16;
    block->height = 16;
    auto c = std::make_shared<CTextLayer::COneChar>();
    c->glyph = SolidLayer(kNew, 16, 16);
    block->chars.push_back(c);
    CTextLayer& text = *m_stage->GetCurrentMessageLayer();
    ASSERT_EQ(text.AddBlock(block), 0);
    // At (40, 20) the 16x16 glyph covers x 40 to 55 and y 20 to 35, clear of the sprite, so (44,
    // 24) shows either glyph or background.
    text.SetX(40);
    text.SetY(20);
    RenderIdle();
    EXPECT_EQ(ScreenPixel(*m_stage, 44, 24), kNew);

    // A character's own property, as a reveal sets it.
    c->SetAlpha(0);
    m_stage->Render();
    EXPECT_EQ(ScreenPixel(*m_stage, 44, 24), kBackground);

    Poison();
    m_stage->Render();
    ASSERT_TRUE(PoisonKept());
    // The character is already transparent, so clearing the page alters no pixel. The frame must
    // be composed all the same, which the mark shows and a colour check could not.
    text.ClearPage();
    m_stage->Render();
    EXPECT_FALSE(PoisonKept());
}

// Nothing here advances the tween by hand. As long as it is registered, no frame may be taken as
// idle, even if two frames fall on the same moment.
TEST_F(StageIdleFrame, RunningTweenComposesEveryFrame) {
    RenderIdle();
    m_stage->FadeLayer("sprite", false);
    for (int i = 0; i < 3; ++i) {
        Poison();
        m_stage->Render();
        EXPECT_FALSE(PoisonKept()) << "frame " << i;
    }
    TweenRegistry().Clear();
}

TEST_F(StageIdleFrame, AnimationComposesUntilItsTimetableEnds) {
    test::CVirtualClock clock;
    auto animation = std::make_shared<CAnimationLayer>();
    // The timetable shows kSprite from 0, kNew from 100, and ends at 300. The times tried below
    // are 50 (first picture), 150 (second), then 400 and 500 (past the end).
    animation->Start(SolidLayer(kSprite, 8, 8));
    animation->AddFrame(100, SolidLayer(kNew, 8, 8));
    animation->AddFrame(300, SolidLayer(kSprite, 8, 8));
    auto node = std::make_shared<CVelmoraLayer>(m_stage->GetSurfaceManager(), animation);
    node->SetX(40);
    node->SetY(30);
    Root().SetChild("zanime", node);
    m_stage->Flip();
    m_stage->Render();
    m_stage->Render();
    EXPECT_EQ(ScreenPixel(*m_stage, 42, 32), kSprite);

    // Nothing else moves, but the clock may pick another frame.
    clock.At(50);
    // At 50 the first picture is still due, so the screen would look the same; the frame must be
    // composed nonetheless.
    Poison();
    m_stage->Render();
    EXPECT_FALSE(PoisonKept());
    clock.At(150);
    m_stage->Render();
    EXPECT_EQ(ScreenPixel(*m_stage, 42, 32), kNew);

    // The last entry only ends the timetable: past it nothing is drawn, and
    // that picture stays.
    clock.At(400);
    m_stage->Render();
    EXPECT_EQ(ScreenPixel(*m_stage, 42, 32), kBackground);
    clock.At(500);
    // By 500 the animation has been drawn once past its end. With no later entry to wait for, the
    // stage may go back to showing the kept picture.
    Poison();
    m_stage->Render();
    EXPECT_TRUE(PoisonKept());
    EXPECT_EQ(ScreenPixel(*m_stage, 42, 32), kBackground);
}

TEST_F(StageIdleFrame, LoopingAnimationNeverIdles) {
    test::CVirtualClock clock;
    auto animation = std::make_shared<CAnimationLayer>();
    animation->Start(SolidLayer(kSprite, 8, 8));
    animation->AddFrame(100, SolidLayer(kNew, 8, 8));
    // A null layer as the last entry makes the timetable start over at 200, where a real layer
    // would end it.
    animation->AddFrame(200, nullptr);
    // The node stays at (0, 0) and covers the marked pixel. That does no harm, as both of its
    // colours differ from kPoison.
    Root().SetChild("zanime", std::make_shared<CVelmoraLayer>(m_stage->GetSurfaceManager(), animation));
    m_stage->Flip();
    m_stage->Render();
    m_stage->Render();
    for (uint32_t ms : {1000u, 1001u, 5000u}) {
        clock.At(ms);
        Poison();
        m_stage->Render();
        EXPECT_FALSE(PoisonKept()) << ms;
    }
}

// Neither opening nor closing the movie touches the layer tree, and the flag is flipped behind the
// stage's back. The stage must still compose the frame after the movie, for the screen may no
// longer hold its own picture.
TEST_F(StageIdleFrame, ClosedMovieLeavesAFrameToCompose) {
    RenderIdle();
    ASSERT_NE(m_movie, nullptr);
    m_movie->open = true;
    m_stage->Render();
    m_movie->open = false;
    Poison();
    m_stage->Render();
    EXPECT_FALSE(PoisonKept());
}

TEST_F(StageIdleFrame, UnknownDrawingCountsAsChanging) {
    // A class that draws more than what it inherits must say so itself.
    class CTicker : public CDisplayObject {
    public:
        void OnRender(const CMatrix2D&, float, int) override { ++renders; }
        int renders = 0;
    };
    auto ticker = std::make_shared<CTicker>();
    // Widgets are drawn without a Flip. Five renders must give exactly five calls: a lower count
    // means that a frame was skipped as idle.
    m_stage->GetWidgets()["ticker"] = ticker;
    for (int i = 0; i < 5; ++i) m_stage->Render();
    EXPECT_EQ(ticker->renders, 5);
}

}  // namespace
}  // namespace velmora
