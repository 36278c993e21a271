// lytween, lytweendel, tweenset and scetween against the process-wide
// tween registry, advanced by hand.
#include "layer/tween/easing.h"
#include "motion_fixture.h"

namespace velmora::test {
namespace {

// Checks the tween tags from script call to visible result. Each test issues tags through Run,
// moves time by passing absolute stamps to AdvanceTweens, then reads layer "ch" or what m_host and
// m_log collected. In these tests the first advance after a tween begins only fixes its starting
// time, so the later stamps count from there. A finished tween shows its end value on the step
// that reaches it, while IsTweening is read one step later. Status 4 in m_host means the script is
// waiting, 0 that it runs on.
class TweenTagsTest : public MotionTest {
protected:
    void SetUp() override {
        MotionTest::SetUp();
        Run("lyc", {{"id", "ch"}, {"width", "4"}, {"height", "4"}, {"color", "ffffff"}});
        // Drops whatever creating the layer recorded, so that the tests count only records made by
        // the tween tags.
        m_host.records.clear();
    }
    // Looks the layer up on every call, because tests delete and recreate "ch"; the layer must
    // exist when this is called.
    const IDisplayObject& Fore() { return *Node("ch")->GetForeContent(); }
    const IDisplayObject& Back() { return *Node("ch")->GetBackContent(); }
};

TEST_F(TweenTagsTest, AlphaMovesBothPagesAtOnceAndTruncates) {
    Run("lytween", {{"id", "ch"}, {"param", "alpha"}, {"from", "0"}, {"to", "255"}, {"time", "1000"}});
    EXPECT_EQ(Fore().GetAlpha(), 0) << "the start value is set at once";
    TweenRegistry().AdvanceTweens(5000);
    // Half of the 1000 has passed since 5000, so alpha is 255 * 500 / 1000 = 127.5, which both
    // pages hold as 127.
    TweenRegistry().AdvanceTweens(5500);
    EXPECT_EQ(Fore().GetAlpha(), 127);
    EXPECT_EQ(Back().GetAlpha(), 127);
    EXPECT_TRUE(Node("ch")->IsTweening());
    TweenRegistry().AdvanceTweens(6000);
    EXPECT_EQ(Fore().GetAlpha(), 255);
    TweenRegistry().AdvanceTweens(6016);
    EXPECT_FALSE(Node("ch")->IsTweening());
}

// A tween that comes to rest is recorded as a lyprop with its final value: from 5 to 9, yoyo 1
// turns back once and leaves 5, yoyo 2 leaves 9. Endless tweens (loop, repeat or yoyo of -1) have
// no final value and stay lytween records, and so does a tween that deletes its layer.
TEST_F(TweenTagsTest, ParametersAndTheirRecords) {
    struct Case {
        std::map<std::string, std::string> params;
        const char* recorded;  // tag name in the record
        const char* key;       // the lyprop key, or the lytween's "param"
        const char* value;
    };
    const Case cases[] = {
        {{{"param", "left"}, {"from", "0"}, {"to", "30"}, {"time", "100"}}, "lyprop", "left", "30"},
        {{{"param", "top"}, {"from", "5"}, {"to", "9"}, {"msec", "100"}, {"yoyo", "1"}}, "lyprop", "top", "5"},
        {{{"param", "top"}, {"from", "5"}, {"to", "9"}, {"msec", "100"}, {"yoyo", "2"}}, "lyprop", "top", "9"},
        {{{"param", "left"}, {"from", "5"}, {"to", "9"}, {"time", "100"}, {"loop", "2"}, {"yoyo", "1"}},
         "lyprop",
         "left",
         "9"},
        {{{"param", "xscale"}, {"from", "100"}, {"to", "200"}, {"time", "100"}}, "lyprop", "xscale", "200"},
        {{{"param", "rotate"}, {"from", "0"}, {"to", "90"}, {"time", "100"}, {"loop", "-1"}},
         "lytween",
         "param",
         "rotate"},
        {{{"param", "rotate"}, {"from", "0"}, {"to", "90"}, {"time", "100"}, {"repeat", "-1"}},
         "lytween",
         "param",
         "rotate"},
        {{{"param", "left"}, {"from", "0"}, {"to", "9"}, {"time", "100"}, {"yoyo", "-1"}}, "lytween", "param", "left"},
        {{{"param", "alpha"}, {"from", "0"}, {"to", "9"}, {"time", "100"}, {"delete", "1"}},
         "lytween",
         "param",
         "alpha"},
    };
    for (const Case& c : cases) {
        m_host.records.clear();
        auto params = c.params;
        params["id"] = "ch";
        Run("lytween", params);
        // Must be an ASSERT, as the next line takes a reference to element 0.
        ASSERT_EQ(m_host.records["ch"].size(), 1u) << c.key;
        const CScriptBlock& record = m_host.records["ch"][0];
        EXPECT_EQ(record.name, c.recorded) << c.key << "=" << c.value;
        EXPECT_EQ(record.Get(c.key), c.value) << c.recorded;
        if (record.name == "lyprop") {
            // One parameter beside the property itself: the from, to and time of the tween are not
            // carried into the record.
            EXPECT_EQ(record.params.Count(), 2u);
        }
        // The third argument runs a tag as a replay. Ending the tween here matters for the endless
        // cases, which would otherwise still be running when the next case starts, and lyc then
        // sets the layer up again.
        Run("lytweendel", {{"id", "ch"}}, true);
        Run("lyc", {{"id", "ch"}, {"width", "4"}, {"height", "4"}, {"color", "ffffff"}}, true);
    }
    // Replayed tweens record nothing; a property outside the list makes no
    // tween and no record.
    m_host.records.clear();
    Run("lytween", {{"id", "ch"}, {"param", "left"}, {"to", "5"}, {"time", "100"}}, true);
    Run("lytween", {{"id", "ch"}, {"param", "width"}, {"to", "5"}, {"time", "100"}});
    EXPECT_TRUE(m_host.records.empty());
}

// Scales are given in percent but held as fixed point with 65536 for 100 percent, so 200 becomes
// 131072.
TEST_F(TweenTagsTest, ScalesArePercentAndEasesByName) {
    Run("lytween",
        {{"id", "ch"}, {"param", "xscale"}, {"from", "100"}, {"to", "200"}, {"time", "1000"}, {"ease", "easein_quad"}});
    EXPECT_EQ(Fore().GetXScale(), 65536);
    TweenRegistry().AdvanceTweens(100);
    TweenRegistry().AdvanceTweens(600);
    // The arguments are elapsed time (600 - 100), start, change (131072 - 65536) and duration.
    // Since the expected value comes from Ease itself, this checks that the tag picks the right
    // curve and inputs, not the curve's shape.
    EXPECT_EQ(Fore().GetXScale(), int(Ease(EASE_IN_QUAD, 500, 65536, 65536, 1000)));
    TweenRegistry().AdvanceTweens(1100);
    EXPECT_EQ(Fore().GetXScale(), 131072);
}

TEST_F(TweenTagsTest, FinishActions) {
    // sync: the script waits until the end; sync wins over delete.
    Run("lytween", {{"id", "ch"}, {"param", "left"}, {"to", "9"}, {"time", "100"}, {"sync", "1"}, {"delete", "1"}});
    // The wait begins with the tag itself, before any time has been advanced.
    EXPECT_EQ(m_host.status, 4);
    TweenRegistry().AdvanceTweens(0);
    TweenRegistry().AdvanceTweens(100);
    EXPECT_EQ(m_host.status, 0);
    EXPECT_TRUE(Node("ch"));

    // An event handler runs at the end.
    Run("lytween", {{"id", "ch"}, {"param", "left"}, {"to", "9"}, {"time", "100"}, {"label", "*done"}, {"call", "1"}});
    // Starts the clock of the second tween, so its end falls at 300 and no event may be queued
    // yet.
    TweenRegistry().AdvanceTweens(200);
    EXPECT_TRUE(m_host.events.empty());
    TweenRegistry().AdvanceTweens(300);
    ASSERT_EQ(m_host.events.size(), 1u);
    EXPECT_EQ(m_host.events[0].Get("label"), "*done");
    EXPECT_EQ(m_host.events[0].Get("call"), "1");

    // delete removes the layer and its records at the end.
    m_host.records.clear();
    Run("lytween", {{"id", "ch"}, {"param", "alpha"}, {"from", "255"}, {"to", "0"}, {"time", "100"}, {"delete", "1"}});
    // The record stays for as long as the tween runs, and goes only together with the layer.
    EXPECT_EQ(m_host.records["ch"].size(), 1u);
    TweenRegistry().AdvanceTweens(400);
    EXPECT_TRUE(Node("ch"));
    TweenRegistry().AdvanceTweens(500);
    EXPECT_FALSE(Node("ch"));
    // Uses count because indexing a standard map would add the very entry that must be absent.
    EXPECT_EQ(m_host.records.count("ch"), 0u);
}

// The yoyo tween runs 10, 30, 10, 30, 10, so jumping to its end gives 10 although "to" is 30. The
// endless one has no last pass and lands on its "to" value, 90.
TEST_F(TweenTagsTest, TweendelJumpsToTheEndAndReleasesTheScript) {
    Run("lytween", {{"id", "ch"},
                    {"param", "left"},
                    {"from", "10"},
                    {"to", "30"},
                    {"time", "1000"},
                    {"yoyo", "3"},
                    {"sync", "1"}});
    Run("lytween", {{"id", "ch"}, {"param", "top"}, {"from", "0"}, {"to", "90"}, {"time", "1000"}, {"loop", "-1"}});
    TweenRegistry().AdvanceTweens(0);
    TweenRegistry().AdvanceTweens(300);
    EXPECT_EQ(m_host.status, 4);
    // One lyprop for the yoyo tween and one lytween for the endless tween, in the order the tags
    // ran.
    ASSERT_EQ(m_host.records["ch"].size(), 2u);
    Run("lytweendel", {{"id", "ch"}});
    EXPECT_EQ(Fore().GetX(), 10) << "an odd reversal count ends at the start value";
    EXPECT_EQ(Fore().GetY(), 90);
    EXPECT_EQ(m_host.status, 0);
    // The endless tween's record gives way to the values it ended at.
    ASSERT_EQ(m_host.records["ch"].size(), 2u);
    EXPECT_EQ(m_host.records["ch"][0].name, "lyprop");
    const CScriptBlock& end = m_host.records["ch"][1];
    EXPECT_EQ(end.name, "lyprop");
    EXPECT_EQ(end.Get("left"), "10");
    EXPECT_EQ(end.Get("top"), "90");
    // No tween touched xscale, yet it is in the record: the closing lyprop holds more than the
    // properties that were moving.
    EXPECT_EQ(end.Get("xscale"), "100");
    TweenRegistry().AdvanceTweens(316);
    EXPECT_FALSE(Node("ch")->IsTweening());

    // An unknown id is passed over silently. The empty log also covers every tag run earlier in
    // this test.
    Run("lytweendel", {{"id", "nobody"}});
    EXPECT_TRUE(m_log.lines.empty());
}

// With the clock starting at 1000, the first member runs to 1100, the second then waits out its
// delay of 50 and moves from 1150 to 1250.
TEST_F(TweenTagsTest, TweenSetsRunTheirMembersOneAfterTheOther) {
    Run("tweenset", {});
    Run("lytween", {{"id", "ch"}, {"param", "left"}, {"from", "0"}, {"to", "100"}, {"time", "100"}});
    // Repeating tweenset while a set is open neither starts nor drops anything: the single
    // /tweenset below runs both members.
    Run("tweenset", {});
    Run("lytween", {{"id", "ch"}, {"param", "top"}, {"from", "50"}, {"to", "60"}, {"time", "100"}, {"delay", "50"}});
    EXPECT_EQ(Fore().GetX(), 0);
    EXPECT_EQ(Fore().GetY(), 0) << "members set their start value only when their turn comes";
    EXPECT_FALSE(Node("ch")->IsTweening());
    Run("/tweenset", {});
    EXPECT_TRUE(Node("ch")->IsTweening());

    TweenRegistry().AdvanceTweens(1000);
    TweenRegistry().AdvanceTweens(1050);
    EXPECT_EQ(Fore().GetX(), 50);
    EXPECT_EQ(Fore().GetY(), 0);
    TweenRegistry().AdvanceTweens(1100);  // the first ends, the second starts
    EXPECT_EQ(Fore().GetX(), 100);
    EXPECT_EQ(Fore().GetY(), 50);
    TweenRegistry().AdvanceTweens(1150);  // its own delay
    EXPECT_EQ(Fore().GetY(), 50);
    TweenRegistry().AdvanceTweens(1200);
    // 50 of its 100 have passed since the delay ended at 1150, so the value is 50 + 10 * 50 / 100
    // = 55.
    EXPECT_EQ(Fore().GetY(), 55);
    TweenRegistry().AdvanceTweens(1250);
    EXPECT_EQ(Fore().GetY(), 60);
    TweenRegistry().AdvanceTweens(1266);
    EXPECT_FALSE(Node("ch")->IsTweening());
    Run("/tweenset", {});  // nothing open: nothing happens
}

// sync inside a tween set: the script runs on to /tweenset (which it could
// not reach while waiting) and waits there for that member.
TEST_F(TweenTagsTest, SyncMemberOfATweenSetWaitsAtItsEnd) {
    Run("tweenset", {});
    Run("lytween", {{"id", "ch"}, {"param", "left"}, {"from", "0"}, {"to", "100"}, {"time", "100"}, {"sync", "1"}});
    EXPECT_EQ(m_host.status, 0) << "the set is not running yet";
    Run("lytween", {{"id", "ch"}, {"param", "top"}, {"from", "0"}, {"to", "10"}, {"time", "100"}});
    Run("/tweenset", {});
    EXPECT_EQ(m_host.status, 4);
    TweenRegistry().AdvanceTweens(2000);
    TweenRegistry().AdvanceTweens(2050);
    EXPECT_EQ(m_host.status, 4);
    TweenRegistry().AdvanceTweens(2100);
    EXPECT_EQ(m_host.status, 0) << "the sync member has ended";
    EXPECT_TRUE(Node("ch")->IsTweening()) << "the next member goes on";

    // A set without a sync member does not wait.
    Run("tweenset", {});
    // The "top" member of the set above has not ended yet, so status 0 also shows that a running
    // tween alone does not hold the script.
    Run("lytween", {{"id", "ch"}, {"param", "left"}, {"from", "0"}, {"to", "100"}, {"time", "100"}});
    Run("/tweenset", {});
    EXPECT_EQ(m_host.status, 0);
}

// The id "~" addresses the message layer whose name is the empty string, and "!" the root layer.
// Tweens of message layers are found in a map on the stage, keyed by the name without its "~".
TEST_F(TweenTagsTest, MessageLayersAndTheRoot) {
    Run("lytween", {{"id", "~"}, {"param", "top"}, {"from", "0"}, {"to", "100"}, {"time", "100"}});
    auto& sets = m_stage->GetMessageLayerTweens();
    ASSERT_EQ(sets.count(""), 1u);
    EXPECT_TRUE(sets.at("").IsAnyRunning());
    TweenRegistry().AdvanceTweens(0);
    TweenRegistry().AdvanceTweens(50);
    EXPECT_EQ(m_stage->GetMessageLayers().at("").layer->GetY(), 50);
    Run("lytweendel", {{"id", "~"}});
    // Halfway through at 50, lytweendel carries the layer to its end value just as it does for
    // ordinary layers.
    EXPECT_EQ(m_stage->GetMessageLayers().at("").layer->GetY(), 100);

    Run("lytween", {{"id", "!"}, {"param", "left"}, {"from", "-5"}, {"to", "5"}, {"time", "100"}});
    EXPECT_EQ(m_stage->GetRootLayer()->GetX(), -5);
    EXPECT_TRUE(m_stage->GetRootLayer()->IsTweening());

    Run("lytween", {{"id", "~ghost"}, {"param", "top"}, {"to", "1"}});
    // A missing message layer is logged at level 2 with the script position and the tag, whereas
    // lytweendel on an unknown id stays silent.
    EXPECT_TRUE(m_log.Has(2, "test.iet(1): [lytween id=\"~ghost\"] 指定されたレイヤーが見つかりません。"));
}

// The count covers the whole process-wide registry, so zero means that no other tween is left over
// either. It is read after flip and one advance, not directly after lydel.
TEST_F(TweenTagsTest, DeletedLayersStopTheirTweens) {
    Run("lytween", {{"id", "ch"}, {"param", "left"}, {"to", "100"}, {"time", "100"}, {"sync", "1"}});
    Run("lydel", {{"id", "ch"}});
    Run("flip", {});
    TweenRegistry().AdvanceTweens(0);
    EXPECT_EQ(TweenRegistry().ActiveCount(), 0u);
}

TEST_F(TweenTagsTest, SceneTweenDefinitions) {
    Run("scetween", {{"mode", "add"},
                     {"type", "in"},
                     {"param", "entirexscale"},
                     {"diff", "150"},
                     {"time", "300"},
                     {"delay", "20"},
                     {"randomdelay", "1"},
                     {"ease", "easeout_back"}});
    // Takes msec in place of time and an ease name that does not exist; the definition is still
    // added, with its ease left unset.
    Run("scetween",
        {{"mode", "add"}, {"type", "in"}, {"param", "alpha"}, {"diff", "-255"}, {"msec", "40"}, {"ease", "bogus"}});
    // Scene tweens accept width, a property for which lytween makes no tween.
    Run("scetween", {{"mode", "add"}, {"type", "backlog_up_out"}, {"param", "width"}});
    Run("scetween", {{"mode", "add"}, {"type", "sideways"}, {"param", "left"}});
    // Neither the unknown type above nor this unknown mode changes anything: "in" keeps its two
    // definitions and "sideways" gets no list.
    Run("scetween", {{"mode", "remove"}, {"type", "in"}});
    ASSERT_EQ(m_host.sceneTweens["in"].size(), 2u);
    const CTweenInfo& first = m_host.sceneTweens["in"].front();
    EXPECT_EQ(first.property, 3);
    EXPECT_TRUE(first.entire);
    // A scale difference is converted like a scale: 150 percent is 65536 * 1.5 = 98304. The alpha
    // difference below stays as written.
    EXPECT_EQ(first.diff, 98304);
    EXPECT_EQ(first.time, 300);
    EXPECT_EQ(first.delay, 20);
    EXPECT_TRUE(first.randomDelay);
    EXPECT_EQ(first.ease, EASE_OUT_BACK);
    EXPECT_FALSE(first.out);
    const CTweenInfo& second = m_host.sceneTweens["in"].back();
    EXPECT_EQ(second.property, 2);
    EXPECT_FALSE(second.entire);
    EXPECT_EQ(second.diff, -255);
    EXPECT_EQ(second.time, 40);
    EXPECT_EQ(second.ease, EASE_UNSET);
    ASSERT_EQ(m_host.sceneTweens["backlog_up_out"].size(), 1u);
    EXPECT_EQ(m_host.sceneTweens["backlog_up_out"].front().property, 6);
    EXPECT_TRUE(m_host.sceneTweens["backlog_up_out"].front().out);
    EXPECT_EQ(m_host.sceneTweens.count("sideways"), 0u);

    // Mode init empties the list of the given type.
    Run("scetween", {{"mode", "init"}, {"type", "in"}});
    EXPECT_TRUE(m_host.sceneTweens["in"].empty());
}

}  // namespace
}  // namespace velmora::test
