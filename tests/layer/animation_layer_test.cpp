// Frame animations: which frame shows at which time, loops, end marks, and
// drawing through the layer's own transformation.
#include "layer/animation_layer.h"

#include <gtest/gtest.h>

#include "layer/layer_test_util.h"
#include "platform/clock.h"
#include "support/virtual_clock.h"

namespace velmora {
namespace {

using test::CTarget;
using test::MakeLayer;
using test::Solid;

using CClock = test::CVirtualClock;

// Frames told apart by their x position.
std::shared_ptr<IDisplayObject> Frame(int id) {
    auto frame = std::make_shared<CDisplayObject>();
    frame->SetX(id);
    return frame;
}

// The id of the frame due at ms, -1 for none.
int Due(CAnimationLayer& animation, CClock& clock, uint32_t ms) {
    clock.At(ms);
    const auto elapsed = int32_t(platform::TimeGetTime() - animation.GetStart());
    const std::shared_ptr<IDisplayObject>* frame = animation.FrameAt(elapsed);
    return frame ? (*frame)->GetX() : -1;
}

struct STimetableCase {
    const char* what;
    // (time, frame id); id -1 is an end mark.
    std::vector<std::pair<int, int>> entries;
    // (ms since start, frame id due or -1), in time order.
    std::vector<std::pair<uint32_t, int>> due;
};

class AnimationTimetable : public ::testing::TestWithParam<STimetableCase> {};

TEST_P(AnimationTimetable, ShowsTheFrameWhoseTimeHasCome) {
    const STimetableCase& c = GetParam();
    CClock clock;
    CAnimationLayer animation;
    animation.Start(Frame(0));
    for (const auto& [time, id] : c.entries) animation.AddFrame(time, id < 0 ? nullptr : Frame(id));
    for (const auto& [ms, id] : c.due) EXPECT_EQ(Due(animation, clock, ms), id) << c.what << " at " << ms << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationTimetable,
    ::testing::Values(
        // Three frames of 100 ms each, then again from the first.
        STimetableCase{
            "loop of 300 ms",
            {{100, 1}, {200, 2}, {300, -1}},
            {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {299, 2}, {300, 0}, {450, 1}, {899, 2}, {900, 0}}},
        // Without the end mark the last frame only ends the one before it.
        STimetableCase{"no end mark", {{100, 1}, {200, 2}}, {{0, 0}, {150, 1}, {200, -1}, {5000, -1}}},
        // The end mark takes the place of a frame at its time.
        STimetableCase{"end mark replaces a frame", {{100, 1}, {200, 2}, {200, -1}}, {{150, 1}, {200, 0}, {350, 1}}},
        // Entries after the first end mark are never reached.
        STimetableCase{"entries after the end", {{100, -1}, {200, 2}, {300, -1}}, {{50, 0}, {150, 0}, {250, 0}}},
        // A loop of no length: drawing ends instead of looping for ever.
        STimetableCase{"end mark at time 0", {{0, -1}}, {{0, -1}, {100, -1}}},
        STimetableCase{"end mark at 0 after frames", {{100, 1}, {0, -1}}, {{0, -1}, {150, -1}}},
        // Hours later the right frame is found at once.
        STimetableCase{"long after", {{100, 1}, {300, -1}}, {{36000050, 0}, {36000150, 1}}}));

TEST(AnimationLayer, SizeIsThatOfTheFirstFrame) {
    CTarget t(8, 8);
    CAnimationLayer animation;
    animation.SetX(3);
    animation.SetY(4);
    EXPECT_EQ(animation.GetWidth(), 0);
    EXPECT_EQ(animation.GetRight(), 3);
    EXPECT_EQ(animation.GetBottom(), 4);
    animation.Start(MakeLayer(t, Solid(5, 2, 0xFFFFFFFF), 1, 1));
    animation.AddFrame(100, MakeLayer(t, Solid(7, 7, 0xFFFFFFFF)));
    EXPECT_EQ(animation.GetWidth(), 5);
    EXPECT_EQ(animation.GetHeight(), 2);
    EXPECT_EQ(animation.GetRight(), 5);
    EXPECT_EQ(animation.GetBottom(), 2);
}

TEST(AnimationLayer, FramesDrawInsideTheAnimationsTransformation) {
    CClock clock;
    CTarget t(12, 6);
    CAnimationLayer animation;
    animation.SetX(4);
    animation.Start(MakeLayer(t, Solid(2, 2, 0xFFFF0000), 0, 0));
    animation.AddFrame(100, MakeLayer(t, Solid(2, 2, 0xFF00FF00), 3, 2));
    animation.AddFrame(200, nullptr);

    animation.Render(CMatrix2D(), 255);
    EXPECT_EQ(t.At(4, 0), 0xFFFF0000u);
    EXPECT_EQ(t.At(7, 2), 0xFF000000u);

    t.screen->Fill(0xFF000000);
    clock.At(150);
    animation.Render(CMatrix2D(), 255);
    EXPECT_EQ(t.At(4, 0), 0xFF000000u);
    EXPECT_EQ(t.At(7, 2), 0xFF00FF00u) << "frame at its own place, moved with the animation";

    // The copy runs on the same timeline and shares the frames.
    auto copy = std::dynamic_pointer_cast<CAnimationLayer>(animation.Clone(true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetStart(), animation.GetStart());
    EXPECT_EQ(copy->GetFrames().at(100), animation.GetFrames().at(100));
    EXPECT_TRUE(std::dynamic_pointer_cast<CAnimationLayer>(animation.Clone(false))->GetFrames().empty());
}

}  // namespace
}  // namespace velmora
