// Layer events in the input pass: clicks, roll-overs, drags and their
// suspension, driven by the platform's scripted keys and pointer.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "input/input.h"
#include "layer/display_object.h"
#include "layer/layer_test_util.h"
#include "layer/velmora_layer.h"
#include "platform/key_state.h"

namespace velmora {
namespace {

using test::CTarget;
constexpr int kLeft = platform::VK_LBUTTON;

// Tests build a small layer tree under m_root, then play frames with Frame and read the event
// counts with Fired. Nothing is rendered; the input pass alone drives clicks, roll-overs and
// drags.
class LayerEvents : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ReleaseAllKeys();
        platform::SetWindowForeground(true);
        platform::SetClientSize(64, 48);
        platform::SetCursorClientPosition(0, 0);
    }
    void TearDown() override { platform::ReleaseAllKeys(); }

    // An opaque w x h image node at (x, y) reading the test's input.
    std::shared_ptr<CVelmoraLayer> Add(const std::string& path, int x, int y, int w = 8, int h = 8) {
        auto layer = test::MakeLayer(m_target, test::Solid(w, h, 0xFFFFFFFF, PIXEL_BITS_32), x, y);
        layer->SetInput(&m_input);
        m_root.SetChild(path, std::make_shared<CVelmoraLayer>(nullptr, std::static_pointer_cast<ILayer>(layer)));
        m_root.Commit();
        // The node is looked up again after Commit, so the tests work on what the live tree holds.
        // A dotted path such as "ui.box" also gives a parent node "ui".
        return m_root.FindChild(path);
    }
    // Counts every event kind of a node under its name.
    void Count(const std::string& name, std::shared_ptr<CVelmoraLayer> node) {
        for (int kind = 0; kind < LAYER_EVENT_COUNT; ++kind)
            node->SetEventHandler(kind, [this, name, kind] { ++m_fired[name + ":" + std::to_string(kind)]; });
    }
    // A kind that has not fired has no entry yet; operator[] adds one with 0, so asking for it is
    // fine.
    int Fired(const std::string& name, int kind) { return m_fired[name + ":" + std::to_string(kind)]; }

    // One frame: pointer and left button, polling, then the input pass.
    void Frame(int x, int y, bool down) {
        platform::SetCursorClientPosition(x, y);
        platform::SetKeyDown(kLeft, down);
        // The order matters: the scripted state must be set before Update polls it, and the input
        // pass must come after the poll, or the layers would react one frame late.
        m_now += 16;
        m_input.Update(m_now);
        m_root.ProcessInput(CMatrix2D(), 255);
    }

    CTarget m_target{64, 48};
    // Layers keep a pointer to this object. It is declared before m_root, so it is destroyed after
    // the tree that uses it.
    CInput m_input;
    CVelmoraLayer m_root{nullptr};
    std::map<std::string, int> m_fired;
    uint32_t m_now = 1000;
};

TEST_F(LayerEvents, DragFollowsThePointerUntilTheButtonIsUp) {
    auto box = Add("box", 10, 10);
    box->SetDraggable(true);
    Count("box", box);

    // The press at (12, 12) grips the box 2 pixels in from its corner at (10, 10). That distance
    // is kept, so the pointer at (20, 15) puts the box at (18, 13).
    Frame(12, 12, true);
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAGIN), 1);
    EXPECT_EQ(Fired("box", LAYER_EVENT_CLICK), 0) << "a draggable layer takes no clicks";
    EXPECT_EQ(box->GetX(), 10);

    Frame(20, 15, true);
    EXPECT_EQ(box->GetX(), 18);
    EXPECT_EQ(box->GetY(), 13);
    Frame(20, 15, true);
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAG), 2) << "drag fires in every frame, moved or not";
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAGOUT), 0);

    // The frame that finds the button up still moves the layer, then ends.
    Frame(25, 20, false);
    EXPECT_EQ(box->GetX(), 23);
    EXPECT_EQ(box->GetY(), 18);
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAGOUT), 1);
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAG), 2);

    // The drag has ended, so the pointer moves on without the box.
    Frame(50, 40, false);
    EXPECT_EQ(box->GetX(), 23);
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAGIN), 1);
    EXPECT_EQ(Fired("box", LAYER_EVENT_CLICK), 0);
}

TEST_F(LayerEvents, BeginDragStartsWhereThePointerIs) {
    auto box = Add("box", 30, 30);
    box->SetDraggable(true);
    Count("box", box);
    // A press away from the layer starts nothing by itself.
    Frame(2, 2, true);
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAGIN), 0);
    // DRAGIN fires inside this call, not in the next frame. The layer does not have to be under
    // the pointer: it moves by the pointer's travel from (2, 2), so (7, 12) gives 30 + 5 = 35 and
    // 30 + 10 = 40.
    box->BeginDrag();
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAGIN), 1);
    Frame(7, 12, true);
    EXPECT_EQ(box->GetX(), 35);
    EXPECT_EQ(box->GetY(), 40);
    Frame(9, 12, false);
    EXPECT_EQ(box->GetX(), 37);
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAGOUT), 1);
}

TEST_F(LayerEvents, BeginDragOnAFixedLayerDoesNothing) {
    auto box = Add("box", 30, 30);
    Count("box", box);
    Frame(2, 2, true);
    // BeginDrag respects the draggable setting: without it no event fires, and the later pointer
    // movement leaves the box in place.
    box->BeginDrag();
    Frame(7, 12, true);
    EXPECT_EQ(Fired("box", LAYER_EVENT_DRAGIN), 0);
    EXPECT_EQ(box->GetX(), 30);
    EXPECT_EQ(box->GetY(), 30);
}

TEST_F(LayerEvents, DragMovesInStageUnits) {
    // The game picture shown at half size, 10 pixels from the left.
    m_input.SetScale(2.0f);
    m_input.SetOffset(10.0f, 0.0f);
    auto box = Add("box", 30, 30);
    box->SetDraggable(true);
    Frame(12, 4, true);
    box->BeginDrag();
    // The pointer goes from stage (4, 8) to (14, 12), for example (17 - 10) * 2 = 14. The box
    // moves by that difference of (10, 4), not by the 5 and 2 window pixels.
    Frame(17, 6, true);
    EXPECT_EQ(box->GetX(), 40);
    EXPECT_EQ(box->GetY(), 34);
}

TEST_F(LayerEvents, OverlappingDraggableLayersStartTogether) {
    auto low = Add("a", 10, 10);
    auto high = Add("b", 12, 12);
    low->SetDraggable(true);
    high->SetDraggable(true);
    // (14, 14) lies in both boxes. The upper one does not swallow the press, so both follow the
    // same travel of (10, 5).
    Frame(14, 14, true);
    Frame(24, 19, true);
    EXPECT_EQ(low->GetX(), 20);
    EXPECT_EQ(high->GetX(), 22);
    EXPECT_EQ(high->GetY(), 17);
}

TEST_F(LayerEvents, ClicksFireOnThePressOnly) {
    auto box = Add("box", 10, 10);
    Count("box", box);
    Frame(12, 12, true);
    // The button is still held here and goes up in the next frame; neither adds a click.
    Frame(12, 12, true);
    Frame(12, 12, false);
    EXPECT_EQ(Fired("box", LAYER_EVENT_CLICK), 1);
    Frame(40, 40, true);
    EXPECT_EQ(Fired("box", LAYER_EVENT_CLICK), 1) << "a press beside the layer";
    EXPECT_EQ(Fired("box", LAYER_EVENT_ROLLOVER), 1);
    EXPECT_EQ(Fired("box", LAYER_EVENT_ROLLOUT), 1);
}

TEST_F(LayerEvents, DisabledKindsStaySilent) {
    auto box = Add("box", 10, 10);
    Count("box", box);
    box->SetEventEnabled(LAYER_EVENT_CLICK, false);
    Frame(12, 12, true);
    EXPECT_EQ(Fired("box", LAYER_EVENT_CLICK), 0);
    EXPECT_EQ(Fired("box", LAYER_EVENT_ROLLOVER), 1);
}

TEST_F(LayerEvents, TransparentLayersTakeInputHiddenOnesDoNot) {
    auto clear = Add("clear", 10, 10);
    clear->SetAlpha(0);
    auto hidden = Add("ui.hidden", 10, 10);
    // The node "hidden" itself stays visible. Hiding its parent is enough, because the input pass
    // does not go below a hidden node.
    m_root.FindChild("ui")->SetVisible(false);
    Count("clear", clear);
    Count("hidden", hidden);
    Frame(12, 12, true);
    EXPECT_EQ(Fired("clear", LAYER_EVENT_CLICK), 1);
    EXPECT_EQ(Fired("hidden", LAYER_EVENT_CLICK), 0);
}

TEST_F(LayerEvents, RolloutSetUnderThePointerFiresOnLeaving) {
    auto box = Add("box", 10, 10);
    Frame(12, 12, false);  // draws the layer's matrices; nobody listens yet
    int rollouts = 0;
    box->SetEventHandler(LAYER_EVENT_ROLLOUT, [&] { ++rollouts; });
    Frame(13, 12, false);
    EXPECT_EQ(rollouts, 0);
    // The pointer was already inside when the handler was set, so leaving must count although the
    // handler saw no roll-over before it.
    Frame(40, 40, false);
    EXPECT_EQ(rollouts, 1);
}

TEST_F(LayerEvents, SuspendedLayersCannotBeDragged) {
    auto box = Add("ui.box", 10, 10);
    auto fixed = Add("ui.fixed", 40, 30);
    box->SetDraggable(true);
    // Suspending at the root reaches nodes further down, and their draggable setting reads false
    // for as long as it lasts.
    m_root.SuspendEvents(true);
    EXPECT_FALSE(box->IsDraggable());
    Frame(12, 12, true);
    Frame(20, 20, true);
    EXPECT_EQ(box->GetX(), 10);
    // The button must be seen up before dragging is tried again, since a drag starts on a new
    // press and not on a held button.
    Frame(20, 20, false);

    m_root.SuspendEvents(false);
    EXPECT_TRUE(box->IsDraggable());
    EXPECT_FALSE(fixed->IsDraggable()) << "only what was taken away comes back";
    Frame(12, 12, true);
    Frame(20, 20, true);
    EXPECT_EQ(box->GetX(), 18);
}

TEST_F(LayerEvents, DraggingComesBackToAPageEditedWhileSuspended) {
    auto box = Add("box", 10, 10);
    box->SetDraggable(true);
    m_root.SuspendEvents(true);
    // The edit and the Commit fall between suspending and resuming. The remembered draggable
    // setting has to survive both, and the new position must not be undone.
    box->ApplyProperties({{"left", "30"}});
    m_root.Commit();
    m_root.SuspendEvents(false);
    EXPECT_EQ(box->GetX(), 30);
    EXPECT_TRUE(box->IsDraggable());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A pointer at the edge of the int range (a scripted input file can put it
// there) drags without overflowing.
TEST_F(LayerEvents, DragToTheEndsOfTheIntRangeStaysDefined) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    const std::pair<int, int> ends[] = {{kMin, kMax}, {kMax, kMin}};
    int n = 0;
    for (const auto& [x, y] : ends) {
        auto box = Add("box" + std::to_string(n++), 10, 10);
        box->SetDraggable(true);
        Frame(12, 12, true);
        // With a grip of 2 pixels, the exact target for kMin would be kMin - 2, which an int
        // cannot hold.
        Frame(x, y, true);
        // The check is loose on purpose: right direction and beyond 2^29, whatever the exact
        // limit. It widens to 64 bits because negating the smallest int would itself overflow.
        EXPECT_GT(int64_t{box->GetX()} * (x < 0 ? -1 : 1), 1 << 29) << x;
        EXPECT_GT(int64_t{box->GetY()} * (y < 0 ? -1 : 1), 1 << 29) << y;
        // Letting go ends this drag, so the next box starts with a new press.
        Frame(12, 12, false);
    }
}

// Script values at the ends of the int range.
TEST(LayerProperties, ExtremeScriptValuesStayDefined) {
    struct SCase {
        const char* key;
        const char* value;
        int scale;  // expected x scale (16.16)
    };
    // 3276800 percent is 3276800 * 65536 / 100 = 2^31, one more than an int can hold, so the scale
    // stops at the maximum. The anchor cases leave the scale at 0x10000, which is 1.0.
    const SCase cases[] = {
        {"xscale", "3276800", std::numeric_limits<int>::max()},
        {"xscale", "-2147483648", std::numeric_limits<int>::min()},
        {"xscale", "150", 0x18000},
        {"anchorx", "-2147483648", 0x10000},
        {"anchory", "2147483647", 0x10000},
    };
    for (const SCase& c : cases) {
        auto object = std::make_shared<CDisplayObject>();
        CVelmoraLayer node(nullptr, std::static_pointer_cast<IDisplayObject>(object), true);
        node.ApplyProperties({{c.key, c.value}});
        EXPECT_EQ(object->GetXScale(), c.scale) << c.key << "=" << c.value;
        CMatrix2D m;
        // The matrix is not compared; the call runs the transform arithmetic on the extreme scales
        // and anchors.
        object->ApplyTransform(m);
    }
}

}  // namespace
}  // namespace velmora
