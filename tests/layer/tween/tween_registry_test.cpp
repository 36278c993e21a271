/*
 * Checks how CTweenRegistry owns tweens, numbers them and walks them once per AdvanceTweens.
 * CProbeTween writes each step, stop, finish and destruction to a shared trace, so most tests
 * compare the exact order of events. The delicate part is a finish action that calls back into the
 * registry during the walk: new tweens wait in a pending list, and stopped ones stay until the
 * walk reaches them. The last tests run real int tweens on a fake clock and let CTweenQueueBuilder
 * register a whole queue under one identifier.
 */
#include "layer/tween/tween_registry.h"

#include <gtest/gtest.h>

#include <functional>

#include "layer/tween/tween_queue_builder.h"
#include "layer/tween/tween_test_util.h"

namespace velmora {
namespace {

using test::SFakeClock;
using test::SValueLog;

// A tween that reports what happens to it.
class CProbeTween : public ITween {
public:
    // steps is the number of Update calls until the probe ends: 1 ends it in its first step, 2 in
    // its second. The default of 1000 is far more than these tests use, so such a probe lasts
    // until it is stopped, finished or cleared.
    CProbeTween(std::vector<std::string>& trace, std::string name, int steps = 1000)
        : m_trace(trace), m_name(std::move(name)), m_steps(steps) {}
    // The trace outlives the probe: the fixture declares m_trace before m_registry, so the
    // registry and its probes are destroyed first.
    ~CProbeTween() override { m_trace.push_back(m_name + " destroyed"); }

    bool Update(unsigned now) override {
        // After Stop or Finish the probe reports its end without a trace entry, so a marked tween
        // shows only its destruction in the next walk.
        if (m_done) return true;
        m_trace.push_back(m_name + " @" + std::to_string(now));
        if (--m_steps > 0) return false;
        // Set before onEnd runs, so the probe already counts as ended when the action reaches back
        // into the registry.
        m_done = true;
        if (onEnd) onEnd();
        return true;
    }
    void Stop() override {
        m_trace.push_back(m_name + " stop");
        m_done = true;
    }
    // Finish does not call onEnd; in these tests that action runs only from Update.
    void Finish() override {
        m_trace.push_back(m_name + " finish");
        m_done = true;
    }

    std::function<void()> onEnd;

private:
    std::vector<std::string>& m_trace;
    std::string m_name;
    int m_steps;
    bool m_done = false;
};

class TweenRegistryTest : public ::testing::Test {
protected:
    std::unique_ptr<CProbeTween> Probe(std::string name, int steps = 1000) {
        return std::make_unique<CProbeTween>(m_trace, std::move(name), steps);
    }

    std::vector<std::string> m_trace;
    CTweenRegistry m_registry;
};

TEST_F(TweenRegistryTest, IdentifiersStartAtOneAndNeverRepeat) {
    EXPECT_EQ(m_registry.RegisterTween(Probe("a")), 1);
    EXPECT_EQ(m_registry.RegisterTween(Probe("b")), 2);
    // A null tween gets 0, which is never a valid identifier, and uses up no number: the next one
    // is 3.
    EXPECT_EQ(m_registry.RegisterTween(nullptr), 0);
    EXPECT_EQ(m_registry.RegisterTween(Probe("c")), 3);
    EXPECT_TRUE(m_registry.IsTweenRunning(1));
    EXPECT_FALSE(m_registry.IsTweenRunning(0));
    EXPECT_FALSE(m_registry.IsTweenRunning(4));
}

TEST_F(TweenRegistryTest, AdvanceUpdatesInIdentifierOrderAndDestroysEnded) {
    m_registry.RegisterTween(Probe("a", 2));
    m_registry.RegisterTween(Probe("b", 1));
    m_registry.RegisterTween(Probe("c", 3));
    m_registry.AdvanceTweens(10);
    // An ended tween is destroyed at its own place in the walk, before the next one is updated: b
    // goes before c takes its step.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"a @10", "b @10", "b destroyed", "c @10"}));
    EXPECT_FALSE(m_registry.IsTweenRunning(2));
    EXPECT_EQ(m_registry.ActiveCount(), 2u);
    m_trace.clear();
    m_registry.AdvanceTweens(26);
    EXPECT_EQ(m_trace, (std::vector<std::string>{"a @26", "a destroyed", "c @26"}));
}

TEST_F(TweenRegistryTest, StopAndFinishOnlyMarkUntilTheNextAdvance) {
    const int a = m_registry.RegisterTween(Probe("a"));
    const int b = m_registry.RegisterTween(Probe("b"));
    m_registry.StopTween(a);
    m_registry.FinishTween(b);
    EXPECT_EQ(m_trace, (std::vector<std::string>{"a stop", "b finish"}));
    // A marked tween still counts as running, because the registry learns of the end only when
    // Update returns true in the next walk.
    EXPECT_TRUE(m_registry.IsTweenRunning(a));
    EXPECT_TRUE(m_registry.IsTweenRunning(b));
    m_registry.AdvanceTweens(0);
    EXPECT_FALSE(m_registry.IsTweenRunning(a));
    EXPECT_FALSE(m_registry.IsTweenRunning(b));
    EXPECT_EQ(m_registry.ActiveCount(), 0u);
}

TEST_F(TweenRegistryTest, UnknownIdentifiersDoNothing) {
    m_registry.RegisterTween(Probe("a"));
    // Only identifier 1 has been given out, so these are the reserved 0, a negative number, the
    // next free number and one far beyond.
    for (int id : {0, -1, 2, 99}) {
        m_registry.StopTween(id);
        m_registry.FinishTween(id);
    }
    EXPECT_TRUE(m_trace.empty());
}

TEST_F(TweenRegistryTest, TweenMadeByAFinishActionStartsNextFrame) {
    auto first = Probe("first", 1);
    int made = 0;
    first->onEnd = [&] {
        // The action runs inside the walk. The new tween gets its identifier at once and already
        // counts as running, though it is only pending.
        EXPECT_TRUE(m_registry.IsAdvancing());
        made = m_registry.RegisterTween(Probe("made"));
        EXPECT_TRUE(m_registry.IsTweenRunning(made));
    };
    m_registry.RegisterTween(std::move(first));
    m_registry.RegisterTween(Probe("later"));
    m_registry.AdvanceTweens(100);
    EXPECT_EQ(made, 3);
    // There is no step of the new tween at 100. PendingCount is 0 afterwards, so by the end of the
    // walk it has joined the active ones.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"first @100", "first destroyed", "later @100"}));
    EXPECT_EQ(m_registry.PendingCount(), 0u);
    EXPECT_FALSE(m_registry.IsAdvancing());
    m_trace.clear();
    m_registry.AdvanceTweens(116);
    // The new tween has the highest identifier, 3, and is therefore stepped after the one with
    // identifier 2.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"later @116", "made @116"}));
}

TEST_F(TweenRegistryTest, PendingTweenCanBeStoppedBeforeItsFirstStep) {
    auto first = Probe("first", 1);
    first->onEnd = [&] {
        const int id = m_registry.RegisterTween(Probe("made"));
        // StopTween has to search the pending tweens too, as this one has not joined the active
        // list yet.
        m_registry.StopTween(id);
    };
    m_registry.RegisterTween(std::move(first));
    m_registry.AdvanceTweens(0);
    m_registry.AdvanceTweens(16);
    // The second walk finds the new tween already stopped and destroys it; it never gets a step of
    // its own.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"first @0", "made stop", "first destroyed", "made destroyed"}));
}

TEST_F(TweenRegistryTest, FinishActionReachingOtherTweensDuringTheWalk) {
    // One ending tween stops a later one (ended in the same walk) and
    // finishes an earlier one already destroyed (nothing happens).
    const int gone = m_registry.RegisterTween(Probe("gone", 1));
    auto middle = Probe("middle", 1);
    // Captured by reference, because the identifier is known only after the tween holding the
    // action has been registered.
    int later = 0;
    middle->onEnd = [&] {
        EXPECT_FALSE(m_registry.IsTweenRunning(gone));
        m_registry.FinishTween(gone);
        m_registry.StopTween(later);
    };
    m_registry.RegisterTween(std::move(middle));
    later = m_registry.RegisterTween(Probe("later"));
    m_registry.AdvanceTweens(5);
    // Finishing the destroyed tween leaves no entry. The later one is stopped before the walk
    // reaches it, so it is destroyed in the same walk without a step at 5.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"gone @5", "gone destroyed", "middle @5", "later stop",
                                                 "middle destroyed", "later destroyed"}));
    EXPECT_EQ(m_registry.ActiveCount(), 0u);
}

TEST_F(TweenRegistryTest, ClearDestroysEverythingWithoutActions) {
    m_registry.RegisterTween(Probe("a"));
    m_registry.RegisterTween(Probe("b"));
    m_registry.Clear();
    // Outside a walk Clear destroys at once and calls neither Stop nor Finish, so the trace has no
    // such entries.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"a destroyed", "b destroyed"}));
    EXPECT_FALSE(m_registry.IsTweenRunning(1));
}

TEST_F(TweenRegistryTest, ClearFromAFinishActionOnlyStops) {
    auto first = Probe("first", 1);
    // This Clear comes from within the walk, where destroying the tweens would also destroy the
    // one whose action is running.
    first->onEnd = [&] { m_registry.Clear(); };
    m_registry.RegisterTween(Probe("zero"));
    m_registry.RegisterTween(std::move(first));
    m_registry.RegisterTween(Probe("later"));
    m_registry.AdvanceTweens(0);
    // All three are stopped, but the walk has already passed zero, so only first and later are
    // destroyed now; zero waits for the next advance.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"zero @0", "first @0", "zero stop", "first stop", "later stop",
                                                 "first destroyed", "later destroyed"}));
    m_registry.AdvanceTweens(16);
    EXPECT_EQ(m_registry.ActiveCount(), 0u);
    EXPECT_EQ(m_trace.back(), "zero destroyed");
}

TEST_F(TweenRegistryTest, RealTweensOverAFakeFrameClock) {
    SValueLog alpha;
    SValueLog left;
    SFakeClock clock{1000};
    // The clock starts at 1000 and not at 0, so progress has to be measured from a tween's first
    // step.
    const int a = m_registry.RegisterTween(alpha.Make(0, 255, 1000));
    auto l = left.Make(0, 300, 300);
    // One reversal makes this 300 ms out and 300 ms back, 600 ms in all.
    l->SetYoyo(1);
    const int b = m_registry.RegisterTween(std::move(l));
    m_registry.AdvanceTweens(clock.now);
    for (int frame = 0; frame < 30; ++frame) m_registry.AdvanceTweens(clock.Advance(10));
    // 255 * 300 / 1000 is 76.5, and the applied int drops the fraction. At the same moment the
    // other tween is at its turning point, 300.
    EXPECT_EQ(alpha.Last(), 76);  // 300 ms: 76.5
    EXPECT_EQ(left.Last(), 300);
    for (int frame = 0; frame < 30; ++frame) m_registry.AdvanceTweens(clock.Advance(10));
    EXPECT_FALSE(m_registry.IsTweenRunning(b));
    EXPECT_EQ(left.Last(), 0);
    // The action runs once at the very end, not at the turn.
    EXPECT_EQ(left.finished, 1);
    EXPECT_TRUE(m_registry.IsTweenRunning(a));
    for (int frame = 0; frame < 40; ++frame) m_registry.AdvanceTweens(clock.Advance(10));
    EXPECT_EQ(alpha.Last(), 255);
    EXPECT_FALSE(m_registry.IsTweenRunning(a));
}

TEST_F(TweenRegistryTest, ProcessRegistryIsOne) { EXPECT_EQ(&TweenRegistry(), &TweenRegistry()); }

TEST_F(TweenRegistryTest, QueueBuilderRegistersOneTweenWithItsTargets) {
    CTweenQueueBuilder builder;
    SValueLog log;
    // Append gives a true result while no queue is open and a false one when the open queue has
    // taken the tween.
    EXPECT_TRUE(builder.Append(log.Make(0, 1, 1), "bg"));  // nothing being built
    EXPECT_FALSE(builder.End(m_registry).has_value());

    builder.Begin();
    EXPECT_TRUE(builder.IsBuilding());
    EXPECT_FALSE(builder.Append(log.Make(0, 10, 10), "bg"));
    builder.Begin();  // already building: same queue
    EXPECT_FALSE(builder.Append(log.Make(10, 0, 10), "~message0"));
    EXPECT_FALSE(builder.Append(log.Make(0, 5, 10), "bg"));
    auto built = builder.End(m_registry);
    ASSERT_TRUE(built.has_value());
    EXPECT_FALSE(builder.IsBuilding());
    EXPECT_EQ(built->id, 1);
    // The names form a set, so bg appears once though two members use it.
    EXPECT_EQ(built->touched, (std::set<std::string>{"bg", "~message0"}));
    // The three members count as one tween in the registry, under the single identifier End
    // returned.
    EXPECT_EQ(m_registry.ActiveCount(), 1u);

    m_registry.AdvanceTweens(0);
    m_registry.AdvanceTweens(10);  // first ends, second starts
    m_registry.AdvanceTweens(20);  // second ends, third starts
    EXPECT_TRUE(m_registry.IsTweenRunning(built->id));
    m_registry.AdvanceTweens(30);
    EXPECT_FALSE(m_registry.IsTweenRunning(built->id));
    // At 10 the first member writes 10 and the second its start value 10; at 20 they are 0 and 0
    // in the same way. The six values thus come from only four advances.
    EXPECT_EQ(log.values, (std::vector<int>{0, 10, 10, 0, 0, 5}));
    EXPECT_EQ(log.finished, 3);

    builder.Begin();  // a fresh queue after the last one was closed
    // A queue with no members can still be closed and gives a result; its empty set shows that the
    // names of the last queue were not carried over.
    EXPECT_TRUE(builder.End(m_registry)->touched.empty());
}

}  // namespace
}  // namespace velmora
