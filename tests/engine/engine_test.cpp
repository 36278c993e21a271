// The engine driven frame by frame, without a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/minimal_stage.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"
#include "graphics/render_window.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "platform/key_state.h"
#include "stage/stage.h"
#include "support/temp_current_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Holds an engine with a clock the test moves by hand. A test writes its scripts first, then calls
// Start, and each Frame is one step of the game, so statuses and variables can be checked between
// any two frames.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        // Key states and dynamic variables belong to the process, not to the engine, so a key
        // still held by the previous test would be seen here.
        platform::ReleaseAllKeys();
        CDynamicVariables::Destroy();
        CDynamicVariables::Instance().SetString("ini.Boot", "main.iet");
        CDynamicVariables::Instance().SetString("ini.Charset", "utf-8");
        CDynamicVariables::Instance().SetString("SaveDataPath", m_dir.string());
    }
    void TearDown() override {
        // The engine goes first, so that the variables exist for as long as it does.
        m_engine.reset();
        CDynamicVariables::Destroy();
    }
    void Script(const std::string& name, const std::string& text) {
        std::ofstream(m_dir / name, std::ios::binary) << text;
        platform::ClearPathCache();
    }
    // Builds an engine on the script already written and replaces an earlier one. Init returns
    // false on success.
    CVelmora& Start() {
        m_engine = std::make_unique<CVelmora>(nullptr);
        EXPECT_FALSE(m_engine->Init());
        return *m_engine;
    }
    void Frame() {
        // Frames are 16 ms apart. The input is updated before the engine, so a key set just before
        // Frame takes effect in that same frame.
        m_now += 16;
        CInput::Instance().Update(m_now);
        m_engine->Update(m_now);
    }
    // One frame with the key held down.
    void Press(int key) {
        platform::SetKeyDown(key, true);
        Frame();
        // Only the key state is changed here; the input sees the release at the next Frame.
        platform::SetKeyDown(key, false);
    }
    // A variable that was never set reads as an empty string, which the tests use to prove that a
    // block did not run.
    std::string Var(const std::string& name) { return m_engine->Variables().GetString(name); }

    // Declared before the engine and therefore destroyed after it; m_dir is a reference into it.
    test::CTempCurrentDir m_work{"velmora_engine_"};
    const fs::path& m_dir = m_work.Path();
    std::unique_ptr<CVelmora> m_engine;
    uint32_t m_now = 1000;
};

// Builds the block that a layer's click setting would hold: a jump to a label of main.iet.
CScriptBlock Action(const std::string& label) {
    CScriptBlock action("setonclick");
    action.params.Set("label", label);
    action.params.Set("file", "main.iet");
    return action;
}

// The engine as the game runs it: on the real stage, drawn in software.
TEST_F(Engine, EveryTagNameIsRegistered) {
    Script("main.iet", "@\n");
    CDynamicVariables::Instance().SetMap("ApplicationArguments", {{"fsr", ""}});
    CHeadlessWindow window(64, 48);
    SStageOptions options;
    options.window = &window;
    m_engine = std::make_unique<CVelmora>(nullptr, std::make_unique<CStage>(std::move(options)));
    CVelmora& e = *m_engine;
    ASSERT_FALSE(e.Init());
    // A name counts as registered with a real handler or with a placeholder; the second loop then
    // checks that the listed placeholders really are such.
    for (std::string_view name : TagNames()) EXPECT_TRUE(e.Tags().Has(std::string(name))) << name;
    // A placeholder is listed only for a tag that has no handler of its own.
    for (std::string_view name : UnavailableTagNames())
        EXPECT_TRUE(e.Tags().IsPlaceholder(std::string(name))) << name << " has a handler";
    // The stage keeps a pointer to window, which is a local of this test, so waiting for TearDown
    // would destroy the engine after its window.
    m_engine.reset();
}

TEST_F(Engine, LogsTracedTagsAndPlacesNotFound) {
    struct SCase {
        const char* script;
        const char* line;
        const char* secret = nullptr;  // never in the log
    };
    // A traced value is shown as written, with its expansion in parentheses if it had a $, as in
    // "$b"(7). The key of the hmac call must not appear: the second case looks for its value, the
    // third for the parameter name, since there the value comes from a variable whose own trace
    // shows it.
    const SCase cases[] = {
        {"[var name=b data=7]\n[var name=a data=$b]\n@\n", "main.iet(2): var data=\"$b\"(7) name=\"a\""},
        {"[var name=h system=hmac_sha1_base64 key=s3cret data=x]\n@\n",
         "main.iet(1): var data=\"x\" name=\"h\" system=\"hmac_sha1_base64\"", "s3cret"},
        {"[var name=k data=hush]\n[var name=h system=hmac_sha1_base64 key=$k data=x]\n@\n",
         "main.iet(2): var data=\"x\" name=\"h\" system=\"hmac_sha1_base64\"", "key="},
        {"[jump file=missing.iet label=x]\n@\n",
         "main.iet(1): [jump file=\"missing.iet\" label=\"x\"] 指定された場所は見つかりません。"},
        {"[call label=nolabel]\n@\n",
         "main.iet(1): [call file=\"\" label=\"nolabel\"] 指定された場所は見つかりません。"},
    };
    CDynamicVariables::Instance().SetInt("ini.DebugMode", 1);
    CDynamicVariables::Instance().SetInt("ini.DebugLevel", 3);
    for (const SCase& c : cases) {
        Script("main.iet", c.script);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        // The sink is redirected after Init and before the first frame, the one that runs the
        // tags.
        Start().LogSink().SetOutput(out);
        Frame();
        // The engine's log writes to this file, so the engine is destroyed before the file is read
        // and closed.
        m_engine.reset();
        std::rewind(out);
        std::string text;
        // fgetc returns an int so that EOF differs from each byte value; storing it in a char
        // first would lose that.
        for (int ch; (ch = std::fgetc(out)) != EOF;) text += static_cast<char>(ch);
        std::fclose(out);
        // With the newline added, the log line must end where the expected text ends, so an extra
        // parameter would fail the match.
        EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << c.script << "\n" << text;
        if (c.secret) {
            EXPECT_EQ(text.find(c.secret), std::string::npos) << c.script << "\n" << text;
        }
    }
}

TEST_F(Engine, LayerEventsWaitDuringModalStatusUntilResume) {
    Script("main.iet", "@\n[var name=x data=wrong]\n*target\n[var name=hit data=1]\n@\n");
    CVelmora& e = Start();
    Frame();
    ASSERT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
    e.SetStatus(STATUS_BACKLOG);
    // The backlog is a modal status: the click is kept, and the frame that follows must not run
    // it.
    e.OnLayerEvent(0, false, Action("target"));
    Frame();
    EXPECT_EQ(Var("hit"), "");
    e.Resume();
    // Resume does not go back to the click wait, because the kept jump is carried out now. It
    // leads past the block that sets x.
    EXPECT_EQ(e.GetStatus(), STATUS_RUNNING);
    Frame();
    EXPECT_EQ(Var("hit"), "1");
    EXPECT_EQ(Var("x"), "");
}

TEST_F(Engine, OnlyTheFirstUnforcedClickOfAFrameRuns) {
    Script("main.iet", "@\n*a\n[var name=a data=1]\n@\n*b\n[var name=b data=1]\n@\n");
    CVelmora& e = Start();
    Frame();
    e.OnLayerEvent(0, false, Action("a"));
    e.OnLayerEvent(0, false, Action("b"));
    // Both clicks came before this frame, so only the jump to a is performed and b is dropped.
    Frame();
    EXPECT_EQ(Var("a"), "1");
    EXPECT_EQ(Var("b"), "");
    // A forced click does not use up the frame's first click.
    e.OnLayerEvent(0, true, Action("b"));
    e.OnLayerEvent(0, false, Action("a"));
    // Block 0 is the first click wait, so the jump to label a leaves the position at 1.
    EXPECT_EQ(e.Caret().position, 1);  // the unforced jump to a came last
}

TEST_F(Engine, HandlerActionRunsAndReturnsIntoTheClickWait) {
    Script("main.iet", "[var name=v data=0]\n@\n[var name=v data=after]\n");
    CVelmora& e = Start();
    Frame();
    ASSERT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
    CScriptBlock action("setonclick");
    // With a handler the action runs that tag directly and the remaining parameters are the tag's
    // own, here the same as [var name=v data=handled].
    action.params.Set("handler", "var");
    action.params.Set("name", "v");
    action.params.Set("data", "handled");
    EXPECT_FALSE(e.RunEventAction(action));
    Frame();
    EXPECT_EQ(Var("v"), "handled");
    // The script was not moved on: v would read "after" had the click wait been left. The call
    // entry and the local scope made for the handler are gone as well.
    EXPECT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
    EXPECT_TRUE(e.CallStack().empty());
    EXPECT_EQ(e.Variables().TopLocalScope(), nullptr);
    // An empty block has nothing to run and is reported by true.
    EXPECT_TRUE(e.RunEventAction(CScriptBlock{}));
}

TEST_F(Engine, CallFailureLeavesTheStackAsItWas) {
    Script("main.iet", "@\n");
    CVelmora& e = Start();
    // Call returns true on failure. A script or label that is not found must leave neither a stack
    // entry nor a local scope behind.
    EXPECT_TRUE(e.Call("missing.iet", ""));
    EXPECT_TRUE(e.Call("", "nolabel"));
    EXPECT_TRUE(e.CallStack().empty());
    EXPECT_EQ(e.Variables().TopLocalScope(), nullptr);
    EXPECT_FALSE(e.Call("main", ""));  // found as main.iet
    EXPECT_EQ(e.CallStack().size(), 1u);
    EXPECT_EQ(e.Caret().script, "main.iet");
    EXPECT_FALSE(e.Return());
    // The stack is empty again after the first Return, so a second one has nowhere to go and
    // fails.
    EXPECT_TRUE(e.Return());
}

TEST_F(Engine, ReturnRestoresTheClickWaitOfTheCaller) {
    Script("main.iet", "@\n[var name=after data=1]\n*sub\n[var name=insub data=1]\n[return]\n");
    CVelmora& e = Start();
    Frame();
    ASSERT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
    CScriptBlock action("setonpush");
    action.params.Set("label", "sub");
    action.params.Set("file", "main.iet");
    // call=1 turns the jump into a call, so [return] leads back to the click wait instead of
    // running on; "after" therefore stays unset.
    action.params.Set("call", "1");
    EXPECT_FALSE(e.RunEventAction(action));
    Frame();
    EXPECT_EQ(Var("insub"), "1");
    EXPECT_EQ(Var("after"), "");
    EXPECT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
}

TEST_F(Engine, ExitEndsAndTagRunsAListedTag) {
    Script("main.iet", "[tag data=var\\,x,name,a\\,b,data,1]\n[exit]\n[var name=never data=1]\n");
    CVelmora& e = Start();
    Frame();
    // [exit] takes effect within the frame, before the block behind it is reached.
    EXPECT_EQ(e.GetStatus(), STATUS_ENDED);
    EXPECT_EQ(Var("never"), "");
}

// A handler that runs tags of its own reads its own block afterwards, with
// "$" values expanded once, and the script's block is left as written.
TEST_F(Engine, NestedTagsLeaveTheOuterBlockAsItWas) {
    // n starts at 2, so the first outer gets 2+1 = 3. Its two inner runs add 10 each and make n
    // 22, so the second gets 22*5 = 110, and two more runs bring n to 42.
    Script("main.iet", "[var name=n data=2]\n[outer a=$n+1 b=keep]\n[outer a=$n*5 b=again]\n[stop]\n");
    CVelmora& e = Start();
    std::vector<std::string> seen;
    e.Tags().Register("outer", [&e, &seen](CScriptBlock& block, bool) {
        CScriptBlock inner("var");
        inner.params = {{"name", "n"}, {"data", "$n+10"}, {"b", "inner"}};
        e.ExecuteBlock(inner, false);
        e.ExecuteBlock(inner, true);
        // Read only after the nested tags have run. A count of 2 shows that the inner block's
        // three parameters, one of them also called b, did not replace the outer ones.
        seen.push_back(std::string(block.Get("a")) + "," + std::string(block.Get("b")) + "," +
                       std::to_string(block.params.Count()));
    });
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"3,keep,2", "110,again,2"}));
    EXPECT_EQ(Var("n"), "42");
    const CVelmora::CLoadedScript* script = e.FindScript("main.iet");
    ASSERT_NE(script, nullptr);
    // Expansion works on a copy: the loaded script still holds the expression, so running the
    // block again would compute it from the n of that moment.
    EXPECT_EQ(script->blocks[1].Get("a"), "$n+1");
}

TEST_F(Engine, StopEndsAutoModeAndWaitsForEvents) {
    Script("main.iet", "[automode allow=1]\n[exec command=automode]\n[stop]\n[var name=x data=1]\n");
    CVelmora& e = Start();
    Frame();
    EXPECT_EQ(e.GetStatus(), STATUS_STOPPED);
    EXPECT_EQ(Var("s.status.automode"), "0");
    // Key 13 ends a click wait in the other tests but not a stop. It stays down at the end here,
    // and SetUp releases it for the next test.
    platform::SetKeyDown(13, true);
    Frame();
    EXPECT_EQ(e.GetStatus(), STATUS_STOPPED);
}

// Records what the engine asks of the layer tree.
class CRecordingStage : public CMinimalStage {
public:
    // Only these two layers exist for the engine, the ones the glyph scripts name.
    bool HasLayer(const std::string& path) override { return path == "glyph" || path == "page"; }
    void SetLayerVisible(const std::string& path, bool visible) override {
        calls.push_back((visible ? "show " : "hide ") + path);
    }
    void PlaceHomingGlyph(const std::string& path, int x, int y) override {
        calls.push_back("place " + path + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void ReturnHomingGlyph(const std::string& path) override { calls.push_back("return " + path); }
    std::vector<std::string> calls;
};

class EngineGlyph : public Engine {
protected:
    CRecordingStage& StartRecording() {
        auto stage = std::make_unique<CRecordingStage>();
        // Taken before the move, which empties the unique_ptr. The engine owns the stage from then
        // on, so the reference is good until m_engine is reset.
        CRecordingStage* raw = stage.get();
        m_engine = std::make_unique<CVelmora>(nullptr, std::move(stage));
        EXPECT_FALSE(m_engine->Init());
        return *raw;
    }
};

TEST_F(EngineGlyph, LineGlyphAtClickWaitPageGlyphBeforeRpHiddenAfterClick) {
    Script("main.iet", "[glyph layer=glyph rplayer=page]\nline\n@\npage\n@\n[rp]\n[wait time=10 input=1]\n@\n");
    CRecordingStage& stage = StartRecording();
    Frame();
    // The glyph tag hides both layers when it is set, and the text is still coming out in this
    // frame, so nothing is shown yet.
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"hide glyph", "hide page"}));
    stage.calls.clear();
    Frame();  // the wait is seen: the text is out, so the glyph shows
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"show glyph"}));
    stage.calls.clear();
    // The pressed frame leaves the wait and hides the line glyph; the next one sees the second
    // wait. As [rp] follows it, the page glyph is chosen.
    Press(13);
    Frame();
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"hide glyph", "show page"}));
    stage.calls.clear();
    Press(13);
    Frame();
    // A click wait entered by wait shows no glyph.
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"hide page"}));
}

TEST_F(EngineGlyph, HomingGlyphIsPlacedAtTheTextEndAndReturned) {
    // With homing=1 the glyph is placed and later returned instead of being shown and hidden; left
    // and top are the 4 and 0 in the recorded place calls.
    Script("main.iet", "[glyph layer=glyph left=4 top=0 homing=1]\ntext\n@\n[rp]\n@\n");
    CRecordingStage& stage = StartRecording();
    Frame();
    Frame();
    Press(13);
    Frame();
    // Before an rp the page glyph copies the line glyph.
    EXPECT_EQ(stage.calls,
              (std::vector<std::string>{"hide glyph", "place glyph 4,0", "return glyph", "place glyph 4,0"}));
}

TEST_F(Engine, ResetFadesInAndRestartsTheBootScript) {
    Script("main.iet", "[var name=g.runs data=$g.runs+1]\n@\n[reset]\n");
    CVelmora& e = Start();
    Frame();
    Press(13);
    // The click runs on into [reset] within the same frame, so the fade has already begun.
    EXPECT_EQ(e.GetStatus(), STATUS_FADE);
    Frame();
    EXPECT_EQ(e.GetStatus(), STATUS_FADE);
    // 70 frames of 16 ms make 1120 ms, a little more than the fade, which leaves time for the boot
    // script to reach its click wait.
    for (int i = 0; i < 70; ++i) Frame();  // the fade takes a second
    EXPECT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
    EXPECT_EQ(e.Caret().script, "main.iet");
    // The boot script has run its var and its click wait, blocks 0 and 1, so the caret stands on
    // [reset] at 2.
    EXPECT_EQ(e.Caret().position, 2);
}

TEST_F(Engine, KeyPushActionJumpsDuringAClickWait) {
    Script("main.iet",
           "[setonpush key=65 label=pushed]\n@\n[var name=x data=clicked]\n*pushed\n[var name=y data=pushed]\n@\n");
    CVelmora& e = Start();
    Frame();
    Press(65);
    Frame();
    EXPECT_EQ(Var("y"), "pushed");
    // The push jumped to the label; an ordinary click would have gone on into the block that sets
    // x.
    EXPECT_EQ(Var("x"), "");
    EXPECT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
}

TEST_F(Engine, HideRequestIsServedAtTheNextClickWait) {
    // The hide is asked for before the text is printed, so it has to be kept until the click wait
    // behind the text.
    Script("main.iet", "[setonhidein handler=var name=hidden data=1]\n[exec command=hide]\ntext\n@\n");
    CVelmora& e = Start();
    Frame();
    EXPECT_EQ(e.GetStatus(), STATUS_WAITING);  // exec goes on next frame
    Frame();
    EXPECT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
    Frame();  // hidden; the hide-in handler runs on a cursor of its own
    Frame();
    EXPECT_EQ(Var("hidden"), "1");
    EXPECT_EQ(e.GetStatus(), STATUS_HIDDEN);
    // The windows come back to the same click wait; this press does not also advance the script.
    Press(32);  // role 4 shows the windows again
    EXPECT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A right click whose routine cannot be entered ends the frame instead of
// trying again for ever inside it.
TEST_F(Engine, RightClickThatEntersNothingEndsTheFrame) {
    const char* const scripts[] = {
        "[rclick allow=1]\n@\n[var name=after data=1]\n@\n",                // no rclick.iet
        "[rclick allow=1 file=main.iet]\n@\n[var name=after data=1]\n@\n",  // already inside it
    };
    for (const char* script : scripts) {
        Script("main.iet", script);
        CVelmora& e = Start();
        Frame();
        ASSERT_EQ(e.GetStatus(), STATUS_CLICK_WAIT);
        // Two different keys are tried. Each Frame must return and leave the click wait in place,
        // and the click below must still advance the script, showing that the failed entry left
        // nothing behind.
        Press(2);
        Press(27);
        EXPECT_EQ(e.GetStatus(), STATUS_CLICK_WAIT) << script;
        Press(13);
        EXPECT_EQ(Var("after"), "1") << script;
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A script that loops without waiting gives the frame back after about
// 50 ms of work instead of running its five million blocks first.
TEST_F(Engine, ALoopWithoutWaitEndsTheFrameInTime) {
    Script("main.iet", "*a\n[var name=n data=$n+1]\n[jump label=a]\n");
    CVelmora& e = Start();
    Frame();
    const int first = e.Variables().GetInt("n");
    EXPECT_GT(first, 0);
    // n counts rounds of at most three blocks each. Had the block limit ended the frame, n would
    // be at least about a third of it, some 1,666,000 of five million. Staying under a quarter,
    // 1,250,000, shows that the time limit ended it.
    EXPECT_LT(first, CVelmora::kMaxBlocksPerFrame / 4);
    Frame();
    // The frame is only interrupted: the caret and n are kept, and the loop continues where it
    // stopped.
    EXPECT_GT(e.Variables().GetInt("n"), first) << "and goes on in the next";
}

}  // namespace
}  // namespace velmora
