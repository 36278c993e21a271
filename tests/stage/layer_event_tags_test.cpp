// lyevent and setonclick ... delondragout on a software stage: the handlers
// they give layers, the actions those hand over, and the records they keep.
#include "stage/layer_event_tags.h"

#include "motion_fixture.h"

namespace velmora::test {
namespace {

// Adds the event tags to the motion fixture's table, so Run reaches them like any other tag. The
// events that fired handlers pass on are collected in m_host.layerEvents.
class LayerEventTagsTest : public MotionTest {
protected:
    void SetUp() override {
        MotionTest::SetUp();
        // Needs the stage and the host, so the base SetUp has to run first.
        m_events = std::make_unique<CLayerEventTags>(*m_stage, m_host);
        m_events->Register([this](const std::string& name, TagHandler handler) { m_table[name] = handler; });
        Run("lyc", {{"id", "box"}, {"file", "none"}, {"width", "4"}, {"height", "4"}, {"color", "ffffff"}});
        // The dotted ids put two layers under a common parent "g", which becomes a container
        // without an image of its own.
        Run("lyc", {{"id", "g.a"}, {"file", "none"}, {"width", "4"}, {"height", "4"}, {"color", "ffffff"}});
        Run("lyc", {{"id", "g.b"}, {"file", "none"}, {"width", "4"}, {"height", "4"}, {"color", "ffffff"}});
        // Drops the records of the layers themselves, so Records shows just what the event tags
        // wrote.
        m_host.records.clear();
    }
    void TearDown() override {
        // The tags hold on to the stage and must go before the base class takes it down.
        m_events.reset();
        MotionTest::TearDown();
    }
    // Fires the handler of kind on the node at path; false when it has none.
    bool Fire(const std::string& path, int kind) {
        // Calls the handler directly and doesn't look at the enabled flag. Tests of that flag have
        // to ask IsEventEnabled instead.
        LayerEventHandler handler = Node(path)->GetEventHandler(kind);
        if (!handler) return false;
        handler();
        return true;
    }
    // The names and modes of the records of id, in order ("setonclick",
    // "lyevent:disable:click" ...).
    std::vector<std::string> Records(const std::string& id) {
        std::vector<std::string> names;
        // Indexing adds an empty entry for an unknown id, so after this call the size of the
        // record map no longer says how many layers have records.
        for (const CScriptBlock& b : m_host.records[id])
            names.push_back(b.name == "lyevent"
                                ? b.name.Str() + ":" + std::string(b.Get("mode")) + ":" + std::string(b.Get("type"))
                                : b.name.Str());
        return names;
    }

    std::unique_ptr<CLayerEventTags> m_events;
};

TEST_F(LayerEventTagsTest, HandlersHandTheirTagToTheEngineWithKindAndForce) {
    struct SCase {
        const char* tag;
        std::map<std::string, std::string> extra;
        int kind;
        bool force;
    };
    // For click and rollover the force flag follows penetration: missing or "0" gives false, "1"
    // and "yes" give true. The other kinds are always forced, as the last case shows, where "0"
    // has no effect.
    const SCase cases[] = {
        {"setonclick", {}, 0, false},
        {"setonclick", {{"penetration", "1"}}, 0, true},
        {"setonclick", {{"penetration", "0"}}, 0, false},
        {"setonrollover", {{"penetration", "yes"}}, 1, true},
        {"setonrollover", {}, 1, false},
        {"setonrollout", {}, 2, true},
        {"setondragin", {}, 3, true},
        {"setondrag", {}, 4, true},
        {"setondragout", {{"penetration", "0"}}, 5, true},
    };
    for (const SCase& c : cases) {
        std::map<std::string, std::string> params = c.extra;
        params["id"] = "box";
        params["label"] = "go";
        // Without this the size check and the index 0 below would see events of earlier cases.
        m_host.layerEvents.clear();
        Run(c.tag, params);
        // Stops the test here if there is no handler, as the event read below would not exist.
        ASSERT_TRUE(Fire("box", c.kind)) << c.tag;
        ASSERT_EQ(m_host.layerEvents.size(), 1u) << c.tag;
        const auto& event = m_host.layerEvents[0];
        EXPECT_EQ(event.kind, c.kind) << c.tag;
        EXPECT_EQ(event.force, c.force) << c.tag << " " << (c.extra.empty() ? "" : c.extra.begin()->second);
        EXPECT_EQ(event.action.name, c.tag);
        EXPECT_EQ(event.action.Get("label"), "go");
        // A label alone leads back into the script that set it.
        EXPECT_EQ(event.action.Get("file"), "test.iet") << c.tag;
    }
}

TEST_F(LayerEventTagsTest, LyeventTakesTheActionAsWritten) {
    Run("lyevent", {{"id", "box"}, {"type", "click"}, {"mode", "init"}, {"label", "go"}, {"handler", "var"}});
    ASSERT_TRUE(Fire("box", LAYER_EVENT_CLICK));
    ASSERT_EQ(m_host.layerEvents.size(), 1u);
    // Unlike setonclick, lyevent adds no file to a label, and an extra parameter such as handler
    // is passed through unchanged.
    EXPECT_FALSE(m_host.layerEvents[0].action.Has("file"));
    EXPECT_FALSE(m_host.layerEvents[0].force);
    EXPECT_EQ(m_host.layerEvents[0].action.Get("handler"), "var");
    Run("lyevent", {{"id", "box"}, {"type", "rollover"}, {"mode", "init"}, {"penetration", "1"}});
    ASSERT_TRUE(Fire("box", LAYER_EVENT_ROLLOVER));
    // The events are not cleared in between, so the second one is at index 1.
    EXPECT_TRUE(m_host.layerEvents[1].force);
}

TEST_F(LayerEventTagsTest, DeletingTagsRemoveTheHandlerButNotTheEnabledFlag) {
    Run("setonclick", {{"id", "box"}, {"label", "go"}});
    // Handler and enabled flag are separate states of a layer. The delete tag below removes the
    // first and leaves the second off.
    Run("lyevent", {{"id", "box"}, {"type", "click"}, {"mode", "disable"}});
    Run("delonclick", {{"id", "box"}});
    EXPECT_FALSE(Fire("box", LAYER_EVENT_CLICK));
    EXPECT_FALSE(Node("box")->IsEventEnabled(LAYER_EVENT_CLICK));
    // setonclick after a disable leaves the event disabled; init enables.
    Run("setonclick", {{"id", "box"}, {"label", "go"}});
    EXPECT_FALSE(Node("box")->IsEventEnabled(LAYER_EVENT_CLICK));
    // With mode init, lyevent sets the handler and turns the event back on, which setonclick did
    // not do.
    Run("lyevent", {{"id", "box"}, {"type", "click"}, {"mode", "init"}, {"label", "go"}});
    EXPECT_TRUE(Node("box")->IsEventEnabled(LAYER_EVENT_CLICK));
    Run("lyevent", {{"id", "box"}, {"type", "click"}, {"mode", "disable"}});
    // Reset does both halves of a clean start: it removes the handler and switches the event on.
    Run("lyevent", {{"id", "box"}, {"type", "click"}, {"mode", "reset"}});
    EXPECT_FALSE(Fire("box", LAYER_EVENT_CLICK));
    EXPECT_TRUE(Node("box")->IsEventEnabled(LAYER_EVENT_CLICK)) << "reset enables an image layer's event";
}

TEST_F(LayerEventTagsTest, RecordsKeepWhatReplayNeeds) {
    using V = std::vector<std::string>;
    auto lyevent = [this](const char* mode, const char* type) {
        Run("lyevent", {{"id", "box"}, {"type", type}, {"mode", mode}, {"label", "l"}});
    };
    Run("setonclick", {{"id", "box"}, {"label", "a"}});
    Run("setonclick", {{"id", "box"}, {"label", "b"}});
    // Both entries stay, although the second replaces the handler of the first. Replayed in order,
    // the later one wins.
    EXPECT_EQ(Records("box"), (V{"setonclick", "setonclick"})) << "each setting tag adds an entry";
    lyevent("disable", "click");
    lyevent("disable", "click");
    lyevent("disable", "rollover");
    EXPECT_EQ(Records("box"), (V{"setonclick", "setonclick", "lyevent:disable:click", "lyevent:disable:rollover"}))
        << "one disable per type";
    lyevent("enable", "rollover");
    // Enabling takes the disable record away and writes none of its own: on is the state a rebuilt
    // layer starts with.
    EXPECT_EQ(Records("box"), (V{"setonclick", "setonclick", "lyevent:disable:click"}));
    lyevent("init", "click");
    lyevent("init", "click");
    EXPECT_EQ(Records("box"), (V{"setonclick", "setonclick", "lyevent:init:click"}))
        << "the newest init replaces every lyevent of its type";
    lyevent("reset", "click");
    Run("delonrollout", {{"id", "box"}});
    // Reset removes the init record and leaves nothing in its place. The delete tag is recorded
    // even though no rollout handler was ever set.
    EXPECT_EQ(Records("box"), (V{"setonclick", "setonclick", "delonrollout"}));
    // The recorded setting tag carries the file it leads back to.
    EXPECT_EQ(m_host.records["box"][0].Get("file"), "test.iet");
}

TEST_F(LayerEventTagsTest, ReplayAndUnknownTargetsRecordNothing) {
    CScriptBlock replayed = Tag("setonclick", {{"id", "box"}, {"label", "a"}});
    // The second argument marks a replay. The handler must still be set, but no record written, or
    // the records would grow with each load.
    m_table["setonclick"](replayed, true);
    EXPECT_TRUE(Fire("box", LAYER_EVENT_CLICK)) << "a replay sets the handler";
    Run("lyevent", {{"id", "box"}, {"type", "click"}, {"mode", "disable"}}, true);
    EXPECT_FALSE(Node("box")->IsEventEnabled(LAYER_EVENT_CLICK));
    EXPECT_TRUE(Records("box").empty());

    // In order: an unknown layer, an unknown type, no type, an unknown mode, no mode, no id. Each
    // one has the rest in order, so each check is tested by itself.
    const std::map<std::string, std::string> bad[] = {
        {{"id", "nobody"}, {"type", "click"}, {"mode", "init"}},
        {{"id", "box"}, {"type", "doubleclick"}, {"mode", "init"}},
        {{"id", "box"}, {"mode", "init"}},
        {{"id", "box"}, {"type", "click"}, {"mode", "toggle"}},
        {{"id", "box"}, {"type", "click"}},
        {{"type", "click"}, {"mode", "init"}},
    };
    for (const auto& params : bad) Run("lyevent", params);
    Run("setonclick", {{"id", "nobody"}, {"label", "a"}});
    Run("delonclick", {{"label", "a"}});
    EXPECT_TRUE(Records("box").empty());
    // A tag for a layer that doesn't exist must not leave a record under its id, since a replay
    // would meet it again.
    EXPECT_TRUE(Records("nobody").empty());
    EXPECT_TRUE(m_log.lines.empty()) << "these tags fail silently";
}

TEST_F(LayerEventTagsTest, ContainersPassEnablingDownAndTakeNoHandler) {
    Run("setonclick", {{"id", "g.a"}, {"label", "a"}});
    Run("setonclick", {{"id", "g"}, {"label", "g"}});
    // A record doesn't show that a handler was set: the tag is kept for any layer that exists,
    // while the container itself gets none.
    EXPECT_EQ(Records("g"), (std::vector<std::string>{"setonclick"})) << "recorded all the same";
    EXPECT_FALSE(Node("g")->GetEventHandler(LAYER_EVENT_CLICK));
    // The disable reaches both children, though g.b never had a handler, and leaves the layer
    // outside the group alone.
    Run("lyevent", {{"id", "g"}, {"type", "click"}, {"mode", "disable"}});
    EXPECT_FALSE(Node("g.a")->IsEventEnabled(LAYER_EVENT_CLICK));
    EXPECT_FALSE(Node("g.b")->IsEventEnabled(LAYER_EVENT_CLICK));
    EXPECT_TRUE(Node("box")->IsEventEnabled(LAYER_EVENT_CLICK));
    Run("lyevent", {{"id", "g"}, {"type", "click"}, {"mode", "enable"}});
    EXPECT_TRUE(Node("g.b")->IsEventEnabled(LAYER_EVENT_CLICK));
}

TEST_F(LayerEventTagsTest, HandlersOutlivingTheirTagsDoNothing) {
    Run("setonclick", {{"id", "box"}, {"label", "a"}});
    // Keeps a copy of the handler beyond the life of the tags object, as could happen when an
    // event is still pending.
    LayerEventHandler handler = Node("box")->GetEventHandler(LAYER_EVENT_CLICK);
    m_events.reset();
    // The host is still alive, so a handler that went on working would leave an event there.
    // TearDown resets m_events once more, which does nothing on an empty pointer.
    handler();
    EXPECT_TRUE(m_host.layerEvents.empty());
}

}  // namespace
}  // namespace velmora::test
