/*
 * Checks that a CTweenQueue plays its members strictly one after another on the caller's clock.
 * Update gets an absolute time and returns true once nothing is left; a member's own time starts
 * only when the one before it has ended. Stop and Finish both empty the queue, but only Finish
 * applies the final values and runs the finish actions. Each SValueLog records what its tween
 * wrote, which shows both the order and the moment of the writes.
 */
#include "layer/tween/tween_queue.h"

#include <gtest/gtest.h>

#include "layer/tween/tween_test_util.h"

namespace velmora {
namespace {

using test::SValueLog;

TEST(TweenQueueTest, MembersRunOneAfterAnother) {
    SValueLog first;
    SValueLog second;
    CTweenQueue queue;
    // Both members are appended before the first Update; the second has a delay of 20, counted
    // from its turn and not from time 0.
    queue.Append(first.Make(0, 100, 100));
    queue.Append(second.Make(500, 600, 100, 20));

    EXPECT_FALSE(queue.Update(0));
    EXPECT_FALSE(queue.Update(50));
    EXPECT_EQ(first.Last(), 50);
    EXPECT_TRUE(second.values.empty());  // its start value waits for its turn

    // The second member takes its first step in the frame the first ends;
    // its own delay then runs from there.
    EXPECT_FALSE(queue.Update(100));
    EXPECT_EQ(first.Last(), 100);
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(second.values, std::vector<int>{500});
    // The second member began at 100, so its delay ends at 120 with the value still 500. At 170 it
    // is halfway, 500 + 100 * 50 / 100 = 550, and at 220 it is over.
    EXPECT_FALSE(queue.Update(120));
    EXPECT_EQ(second.Last(), 500);
    EXPECT_FALSE(queue.Update(170));
    EXPECT_EQ(second.Last(), 550);
    EXPECT_TRUE(queue.Update(220));
    EXPECT_EQ(second.Last(), 600);
    EXPECT_EQ(second.finished, 1);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(TweenQueueTest, SeveralMembersMayEndInOneFrame) {
    SValueLog a, b, c;
    CTweenQueue queue;
    queue.Append(a.Make(1, 1, 100));  // equal ends: over at once
    queue.Append(b.Make(2, 2, 100));
    queue.Append(c.Make(0, 10, 100));
    // One Update passes through both members that are over at once and still gives the third its
    // first step, so no frame is lost between them.
    EXPECT_FALSE(queue.Update(0));
    EXPECT_EQ(a.finished + b.finished, 2);
    EXPECT_EQ(c.values, std::vector<int>{0});
    EXPECT_EQ(queue.Size(), 1u);
}

TEST(TweenQueueTest, EmptyQueueIsDone) {
    CTweenQueue queue;
    queue.Append(nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Update(0));
}

TEST(TweenQueueTest, StopEndsEveryMemberWithoutActions) {
    SValueLog a, b;
    CTweenQueue queue;
    queue.Append(a.Make(0, 100, 100));
    queue.Append(b.Make(0, 100, 100));
    queue.Update(0);
    queue.Update(30);
    queue.Stop();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Update(40));
    // At time 30 the first member had reached 30, and Stop leaves it there. The second never had
    // its turn, so not even its start value was written.
    EXPECT_EQ(a.Last(), 30);
    EXPECT_TRUE(b.values.empty());
    EXPECT_EQ(a.finished + b.finished, 0);
}

TEST(TweenQueueTest, FinishAppliesEachFinalValueInOrder) {
    std::vector<std::string> events;
    CTweenQueue queue;
    for (int i = 0; i < 3; ++i) {
        auto tween = std::make_unique<CIntTween>(
            [&events, i](int v) { events.push_back(std::to_string(i) + "=" + std::to_string(v)); }, 0, 10 * (i + 1),
            100, 0);
        tween->SetOnFinish([&events, i] { events.push_back("done" + std::to_string(i)); });
        // With one reversal the tween ends back at its start, so its final value is 0 and not 20.
        if (i == 1) tween->SetYoyo(1);
        queue.Append(std::move(tween));
    }
    queue.Update(0);
    queue.Finish();
    // Only member 0 wrote a start value, in the Update before Finish. The others go straight to
    // their final values, and each action runs right after its own member's value, before the next
    // member is touched.
    EXPECT_EQ(events, (std::vector<std::string>{"0=0", "0=10", "done0", "1=0", "done1", "2=30", "done2"}));
    EXPECT_TRUE(queue.Update(10));
}

TEST(TweenQueueTest, MemberActionMayEndItsOwnQueue) {
    for (bool finish : {false, true}) {
        CTweenQueue queue;
        SValueLog a, b;
        auto first = a.Make(0, 10, 10);
        // The action runs inside queue.Update, so the queue is emptied while it is still working
        // on the member that called it.
        first->SetOnFinish([&] { finish ? queue.Finish() : queue.Stop(); });
        queue.Append(std::move(first));
        queue.Append(b.Make(0, 20, 10));
        queue.Update(0);
        EXPECT_TRUE(queue.Update(10)) << finish;
        EXPECT_TRUE(queue.IsEmpty());
        // Finish takes the waiting member to its end and runs its action once; Stop drops it with
        // no action.
        EXPECT_EQ(b.finished, finish ? 1 : 0);
    }
}

}  // namespace
}  // namespace velmora
