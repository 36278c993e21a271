// Sliders on their own: where Setup puts the thumb, and what a drag with the
// platform's scripted pointer writes, also under a zoomed screen.
#include "ui/ui_slider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "graphics/png_loader.h"
#include "layer/layer.h"
#include "platform/key_state.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

// Builds sliders from PNG images written to a temporary folder and drives them with a scripted
// cursor and mouse button. Make sets a slider up from a parameter map; Frame then passes cursor,
// button and time through the shared CInput before the slider's input pass, so a held button
// carries over from one Frame to the next. The slide handler appends to m_values, which the tests
// compare with values worked out from the pointer positions. Setup returns true on failure.
class CTestLayers : public ILayerFactory {
public:
    std::shared_ptr<ILayer> CreateLayer() override { return std::make_shared<CLayer>(nullptr); }
};

class UISlider : public ::testing::Test {
protected:
    void SetUp() override {
        // Key state belongs to the platform layer, not to the fixture, so it is cleared before and
        // after each test to keep a held button from leaking into the next one.
        platform::ReleaseAllKeys();
        platform::SetWindowForeground(true);
        platform::SetClientSize(640, 480);
        m_loaders.AddLoader(std::make_shared<CPng>());
    }
    void TearDown() override { platform::ReleaseAllKeys(); }

    // A w x h PNG in the work folder; its path.
    std::string Image(int w, int h) {
        const std::string path = (m_work.Path() / (std::to_string(w) + "x" + std::to_string(h) + ".png")).string();
        CSurface surface;
        EXPECT_FALSE(surface.Init(w, h, PIXEL_BITS_24, 0));
        surface.Fill(0xFFFFFFFF);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(CPng::Save(surface, bytes, -1));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a slider loads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
    CUISlider::ParameterMap Parameters(int x, int y, bool vertical, int track, int thumb, int min, int max, int now) {
        CUISlider::ParameterMap map;
        map["x"] = x;
        map["y"] = y;
        // The presence of the key picks the axis; the length comes from the images, so 0 will do.
        map[vertical ? "height" : "width"] = 0;
        map["background_path"] = vertical ? Image(10, track) : Image(track, 10);
        map["controller_path"] = vertical ? Image(10, thumb) : Image(thumb, 10);
        map["var_min"] = min;
        map["var_max"] = max;
        map["var_now"] = now;
        // The handler keeps a pointer to the fixture, which outlives the sliders held in the test
        // bodies.
        map["onslide"] = CUISlider::SlideHandler([this](int v) { m_values.push_back(v); });
        return map;
    }
    std::shared_ptr<CUISlider> Make(const CUISlider::ParameterMap& map) {
        auto slider = std::make_shared<CUISlider>(m_layers, m_surfaces, m_loaders);
        slider->SetInput(&m_input);
        EXPECT_FALSE(slider->Setup(map));
        return slider;
    }
    // One frame: pointer in client pixels and the left button, then the
    // slider's input pass under matrix.
    void Frame(CUISlider& slider, int x, int y, bool down, const CMatrix2D& matrix = CMatrix2D()) {
        platform::SetCursorClientPosition(x, y);
        platform::SetKeyDown(platform::VK_LBUTTON, down);
        m_now += 16;
        // The input must be updated after the cursor and button are set and before ProcessInput,
        // or the slider would act on the previous frame's state.
        m_input.Update(m_now);
        slider.ProcessInput(matrix, 255);
    }

    test::CTempDir m_work{"velmora_ui_slider_"};
    CTestLayers m_layers;
    CSurfaceFactory m_surfaces;
    CFileFactory m_files;
    // Built from m_files, which therefore has to be declared first.
    CGraphicLoaders m_loaders{m_files};
    CInput m_input;
    uint32_t m_now = 1000;
    std::vector<int> m_values;
};

// The offset is the travel, track less thumb, times the value's share of the range: (200 - 20) *
// 50 / 100 = 90, or (120 - 20) * 3 / 10 = 30 upright. A falling range works alike, as -50 / -100
// is also a half. An empty range or no travel gives 0.
TEST_F(UISlider, SetupPlacesTheThumbByTheValue) {
    struct SCase {
        bool vertical;
        int track, thumb, min, max, now;
        int offset;
        const char* what;
    };
    for (const SCase& c :
         {SCase{false, 200, 20, 0, 100, 50, 90, "half way"}, SCase{false, 200, 20, 0, 100, 100, 180, "the end"},
          SCase{false, 200, 20, 10, 20, 10, 0, "the minimum"}, SCase{true, 120, 20, 0, 10, 3, 30, "vertical"},
          SCase{false, 200, 20, 0, -100, -50, 90, "a falling range"}, SCase{false, 200, 20, 5, 5, 7, 0, "no range"},
          SCase{false, 20, 20, 0, 100, 50, 0, "no travel"},
          SCase{false, 20, 30, 0, 100, 50, 0, "a thumb longer than the track"}}) {
        auto slider = Make(Parameters(7, 9, c.vertical, c.track, c.thumb, c.min, c.max, c.now));
        EXPECT_EQ(slider->GetController()->GetX(), c.vertical ? 7 : 7 + c.offset) << c.what;
        EXPECT_EQ(slider->GetController()->GetY(), c.vertical ? 9 + c.offset : 9) << c.what;
        EXPECT_EQ(slider->GetBackground()->GetX(), 7) << c.what;
        EXPECT_EQ(slider->IsVertical(), c.vertical) << c.what;
    }
}

TEST_F(UISlider, SetupFailsWithoutAnAxisAKeyOrAnImage) {
    auto slider = std::make_shared<CUISlider>(m_layers, m_surfaces, m_loaders);
    CUISlider::ParameterMap map = Parameters(0, 0, false, 100, 10, 0, 10, 0);
    map.erase("width");
    EXPECT_TRUE(slider->Setup(map)) << "neither width nor height";
    for (const char* key : {"x", "background_path", "var_now", "onslide"}) {
        // A fresh map for each key, so that just one is missing at a time.
        map = Parameters(0, 0, false, 100, 10, 0, 10, 0);
        map.erase(key);
        EXPECT_TRUE(slider->Setup(map)) << key;
    }
    map = Parameters(0, 0, false, 100, 10, 0, 10, 0);
    map["controller_path"] = std::string("missing.png");
    EXPECT_TRUE(slider->Setup(map)) << "an image that does not load";
}

TEST_F(UISlider, DraggingWritesTheValueOfEachStep) {
    // Track at x 20 to 219, thumb 20 wide: the pointer stands for the
    // thumb's centre.
    auto slider = Make(Parameters(20, 40, false, 200, 20, 0, 100, 50));
    Frame(*slider, 120, 45, true);
    EXPECT_TRUE(m_values.empty()) << "the press only starts the drag";
    // Far right of the track, the thumb stops at its end and the value is 100; the next step does
    // the same at the left end with 0.
    Frame(*slider, 400, 45, true);
    Frame(*slider, 0, 45, true);
    Frame(*slider, 120, 45, true);
    Frame(*slider, 120, 45, true);
    EXPECT_EQ(m_values, (std::vector<int>{100, 0, 50})) << "the last step did not move";
    // Pointer 120 less half the thumb is 110, which is 90 of the 180 pixels of travel and so the
    // value 50.
    EXPECT_EQ(slider->GetController()->GetX(), 110);
    Frame(*slider, 120, 45, false);
    // The track covers y 40 to 49, so 80 misses it although x is within its length.
    Frame(*slider, 200, 80, true);
    Frame(*slider, 210, 80, true);
    EXPECT_EQ(m_values.size(), 3u) << "a press off the track starts no drag";
}

TEST_F(UISlider, APressOnTheTrackAwayFromTheThumbStartsADrag) {
    auto slider = Make(Parameters(0, 0, false, 200, 20, 10, 20, 10));
    Frame(*slider, 150, 5, true);
    EXPECT_EQ(slider->GetController()->GetX(), 0) << "the thumb waits for the pointer to move";
    Frame(*slider, 100, 5, true);
    // The thumb's left edge goes to 100 - 10 = 90, half of the travel, and half way from 10 to 20
    // is 15.
    EXPECT_EQ(m_values, (std::vector<int>{15}));
    EXPECT_EQ(slider->GetController()->GetX(), 90);
}

TEST_F(UISlider, VerticalUnderAZoomedScreen) {
    // The screen shows the game twice as large, 100 pixels from the left.
    CMatrix2D screen;
    screen.Translate(100, 0);
    screen.Scale(2, 2);
    auto slider = Make(Parameters(10, 10, true, 110, 10, 0, 100, 0));
    // A game point p lies at 100 + 2 * p across and 2 * p down, so this presses game point (15,
    // 15), the centre of the thumb, and the next frame drags to y 65. The thumb's top is then 60,
    // 50 of its 100 pixels of travel.
    Frame(*slider, 100 + 2 * 15, 2 * 15, true, screen);
    Frame(*slider, 100 + 2 * 15, 2 * 65, true, screen);
    EXPECT_EQ(m_values, (std::vector<int>{50}));
    EXPECT_EQ(slider->GetController()->GetY(), 60);
}

TEST_F(UISlider, ZeroRangeOrTravelKeepsTheMinimum) {
    for (const auto& [track, min, max] : {std::tuple{200, 7, 7}, std::tuple{20, 7, 90}}) {
        m_values.clear();
        auto slider = Make(Parameters(0, 0, false, track, 20, min, max, min));
        // The round before ends with the button held, so it is let go here to make the next frame
        // a new press.
        Frame(*slider, 10, 5, false);
        Frame(*slider, 10, 5, true);
        Frame(*slider, 150, 5, true);
        Frame(*slider, 300, 5, true);
        // With an empty range the thumb still follows the pointer to the end of its travel, 180;
        // with a thumb as long as the track it cannot move. The handler is called in both cases,
        // with the minimum.
        EXPECT_EQ(slider->GetController()->GetX(), track == 20 ? 0 : 180);
        for (int v : m_values) EXPECT_EQ(v, 7) << track;
        EXPECT_FALSE(m_values.empty());
    }
}

}  // namespace
}  // namespace velmora
