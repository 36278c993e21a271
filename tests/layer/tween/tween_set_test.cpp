/*
 * Checks CTweenSet, which keeps only the identifiers of tweens that live in a CTweenRegistry.
 * Every question and every stop or finish therefore needs the registry passed in. StopAll and
 * FinishAll empty the set at once, while the registry drops the tweens in its next advance. Add
 * also clears out identifiers that no longer run, so the set does not grow with ended tweens.
 */
#include "layer/tween/tween_set.h"

#include <gtest/gtest.h>

#include "layer/tween/tween_test_util.h"

namespace velmora {
namespace {

using test::SValueLog;

TEST(TweenSetTest, StopAllLeavesValuesAndEmptiesTheSet) {
    CTweenRegistry registry;
    CTweenSet set;
    SValueLog log;
    set.Add(registry.RegisterTween(log.Make(0, 100, 100)), registry);
    set.Add(registry.RegisterTween(log.Make(0, 100, 100)), registry);
    registry.AdvanceTweens(0);
    registry.AdvanceTweens(50);
    EXPECT_TRUE(set.IsAnyRunning(registry));
    set.StopAll(registry);
    EXPECT_TRUE(set.IsEmpty());
    // One more advance lets the registry drop the stopped tweens; the value stays at the 50
    // reached halfway.
    registry.AdvanceTweens(60);
    EXPECT_EQ(log.Last(), 50);
    EXPECT_EQ(log.finished, 0);
    EXPECT_EQ(registry.ActiveCount(), 0u);
}

TEST(TweenSetTest, FinishAllJumpsToFinalValuesAndRunsActions) {
    CTweenRegistry registry;
    CTweenSet set;
    SValueLog log;
    auto yoyo = log.Make(10, 20, 100);
    // Three reversals run 10, 20, 10, 20, 10, so the final value is 10.
    yoyo->SetYoyo(3);
    set.Add(registry.RegisterTween(std::move(yoyo)), registry);
    registry.AdvanceTweens(0);
    set.FinishAll(registry);
    EXPECT_EQ(log.Last(), 10);  // an odd number of reversals ends at the start
    EXPECT_EQ(log.finished, 1);
    EXPECT_TRUE(set.IsEmpty());
    // The registry may hold the finished tween until its next advance, but the set has forgotten
    // its identifier and so answers false.
    EXPECT_TRUE(set.IsAnyRunning(registry) == false);
}

TEST(TweenSetTest, TweenAddedByAFinishActionStaysInTheSet) {
    CTweenRegistry registry;
    CTweenSet set;
    SValueLog log;
    auto first = log.Make(0, 10, 100);
    int follow = 0;
    // This action runs while FinishAll is working through the set, so Add changes the set in the
    // middle of that call.
    first->SetOnFinish([&] {
        follow = registry.RegisterTween(log.Make(10, 0, 100));
        set.Add(follow, registry);
    });
    set.Add(registry.RegisterTween(std::move(first)), registry);
    set.FinishAll(registry);
    // Emptying the set after the actions had run would lose the follow-up tween; only the finished
    // one may go.
    EXPECT_EQ(set.Ids(), std::set<int>{follow});
    EXPECT_TRUE(set.IsAnyRunning(registry));
}

TEST(TweenSetTest, AddForgetsTweensThatAreGone) {
    CTweenRegistry registry;
    CTweenSet set;
    SValueLog log;
    const int shortOne = registry.RegisterTween(log.Make(0, 1, 0));
    const int longOne = registry.RegisterTween(log.Make(0, 1, 1000));
    set.Add(shortOne, registry);
    set.Add(longOne, registry);
    registry.AdvanceTweens(0);
    registry.AdvanceTweens(16);
    EXPECT_FALSE(registry.IsTweenRunning(shortOne));
    const int next = registry.RegisterTween(log.Make(0, 1, 1000));
    // This Add drops the ended tween's identifier, while the long one still runs and stays.
    set.Add(next, registry);
    EXPECT_EQ(set.Ids(), (std::set<int>{longOne, next}));
    // 0 is what the registry returns for a null tween, so the set must not keep it.
    set.Add(0, registry);
    EXPECT_EQ(set.Ids().count(0), 0u);
}

}  // namespace
}  // namespace velmora
