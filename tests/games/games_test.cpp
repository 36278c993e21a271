// Small games run start to end by the engine binary (-headless), checked
// through the variable dump, the exit status, the log and the save files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "games/engine_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using velmora::test::HasVar;
using velmora::test::HasVarNamed;
using velmora::test::InputOption;
using SRun = velmora::test::SEngineRun;

fs::path WorkDir(const std::string& name, bool fresh) {
    // One folder for the whole program, removed as it ends.
    static const velmora::test::CTempDir kRoot("velmora_games_");
    fs::path dir = kRoot.Path() / name;
    if (fresh) fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs a game folder of this directory; extra: further options.
// fresh false keeps the save directory of an earlier run with the same tag.
SRun RunGame(const std::string& game, const std::string& extra, const std::string& tag = "", bool fresh = true) {
    std::string name = game + (tag.empty() ? "" : "_" + tag);
    fs::path work = WorkDir(name, fresh);
    return velmora::test::RunEngine(game, extra, work / "save", work, "run");
}

struct SCase {
    const char* label;
    const char* game;
    std::string options;
    // name -> value that must be in the dump; value "-" means "absent".
    std::map<std::string, std::string> expect;
};

class GameRun : public ::testing::TestWithParam<SCase> {};

TEST_P(GameRun, EndsWithTheseVariables) {
    const SCase& c = GetParam();
    SRun run = RunGame(c.game, c.options, c.label);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [name, value] : c.expect) {
        if (value == "-")
            EXPECT_FALSE(HasVarNamed(run.vars, name)) << name << " in " << run.vars;
        else
            EXPECT_TRUE(HasVar(run.vars, name, value)) << name << "=" << value << " missing in " << run.vars;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Games, GameRun,
    ::testing::Values(
        // Everything of the flow game runs in the first frame.
        SCase{"flow",
              "flow",
              "-frames 1",
              {{"n", "3"},
               {"sum", "45"},
               {"i", "10"},
               {"branch", "three"},
               {"textcond", "-"},
               {"called", "1"},
               {"doubled", "42"},
               {"seen_b", "x"},
               {"after_macro", "outer"},
               {"other", "1"},
               {"b", "-"}}},
        SCase{"no_click", "clicks", "-frames 20", {{"r", "1"}}},
        SCase{"one_click", "clicks", "-frames 20 " + InputOption("click_at_5.txt"), {{"r", "2"}}},
        SCase{"autoclick", "clicks", "-frames 20 -autoclick", {{"r", "3"}}},
        // A click ends a timed wait with input 1 early; without input it
        // does nothing.
        SCase{"timed_click", "timed", "-frames 10 " + InputOption("click_at_3.txt"), {{"early", "1"}, {"late", "-"}}},
        SCase{"timed_no_click", "timed", "-frames 10", {{"early", "-"}}},
        SCase{"timed_runs_out", "timed", "-frames 70", {{"early", "1"}, {"late", "1"}}},
        // input 2 does not wait at all while control skip is held.
        SCase{"control_skip", "fastwait", "-frames 3 " + InputOption("hold_ctrl.txt"), {{"done", "1"}}},
        SCase{"no_control_skip", "fastwait", "-frames 10", {{"done", "-"}}},
        // Auto mode ends a click wait after s.automodewait ms.
        SCase{"auto_before", "automode", "-frames 100", {{"done", "-"}, {"s.status.automode", "1"}}},
        SCase{"auto_after", "automode", "-frames 140", {{"done", "1"}}},
        // Command skip stops at text never read before, unless allowed.
        SCase{"skip_stops_unread", "skipread", "-frames 20", {{"done", "-"}, {"s.status.commandskip", "0"}}},
        SCase{"skip_unread_allowed", "skipunread", "-frames 20", {{"done", "1"}, {"s.status.commandskip", "1"}}},
        // Role 1 enters the right-click routine, role 2 leaves it through
        // its nested call to the label "leave".
        SCase{"rclick",
              "rclick",
              "-frames 20 " + InputOption("esc_twice.txt"),
              {{"inr", "1"}, {"left", "1"}, {"main", "1"}}},
        // exec rclick continues the script; the request waits for the
        // click wait.
        SCase{"exec_request", "execrequest", "-frames 20", {{"a", "1"}, {"inr", "1"}}},
        // Broken scripts keep running and say why in the log.
        SCase{"bad_script", "badscript", "-frames 2", {{"after", "1"}, {"viatag", "7"}}},
        // Overlapping layers: only the upper one's click runs, unless one
        // of the two has penetration. A draggable layer's press drags
        // (dragin, drag in every frame, dragout) and never clicks.
        SCase{"layer_clicks",
              "events_click",
              "-frames 30 " + InputOption("events_click.txt"),
              {{"c1a", "-"},
               {"c1b", "1"},
               {"c2a", "1"},
               {"c2b", "1"},
               {"c3a", "1"},
               {"c3b", "1"},
               {"cbox", "-"},
               {"order", "idddo"},
               {"hover", "v^v^"}}},
        // A label alone leads back into the script of setonclick, not of
        // lyevent; disable then init enables, disable then setonclick does
        // not; a rollout set under the pointer fires when it leaves.
        SCase{"layer_event_scripts",
              "events_scripts",
              "-frames 40 " + InputOption("events_scripts.txt"),
              {{"a", "setter"}, {"b", "main"}, {"c", "1"}, {"d", "-"}, {"e", "1"}, {"ready", "1"}}},
        // A click while the windows are hidden waits for them to show.
        SCase{"click_while_hidden",
              "events_modal",
              "-frames 9 " + InputOption("events_modal.txt"),
              {{"hidein", "1"}, {"clicked", "-"}, {"hideout", "-"}, {"r", "1"}}},
        SCase{"click_after_show",
              "events_modal",
              "-frames 14 " + InputOption("events_modal.txt"),
              {{"hidein", "1"}, {"clicked", "1"}, {"hideout", "1"}, {"r", "1"}}},
        // keyconfig without keys: nothing decides until it is configured.
        SCase{"dead_role", "deadrole", "-frames 9 " + InputOption("deadrole.txt"), {{"r", "1"}, {"revived", "-"}}},
        SCase{"revived_role", "deadrole", "-frames 20 " + InputOption("deadrole.txt"), {{"r", "3"}, {"revived", "1"}}},
        // Headless runs draw in software, which has no full screen: the
        // toggle leaves the window as it was, and "fullscreen" says so.
        SCase{"alt_enter",
              "clicks",
              "-frames 20 " + InputOption("alt_enter.txt"),
              {{"r", "2"}, {"fs0", "0"}, {"fs", "0"}}},
        // Without the focus keys are lost and a wheel step waits for it.
        SCase{"unfocused", "clicks", "-frames 9 " + InputOption("wheel_unfocused.txt"), {{"r", "1"}}},
        SCase{"refocused", "clicks", "-frames 14 " + InputOption("wheel_unfocused.txt"), {{"r", "2"}}},
        SCase{"pad_decides", "clicks", "-frames 20 " + InputOption("pad_a.txt"), {{"r", "2"}}}),
    [](const ::testing::TestParamInfo<SCase>& test) { return std::string(test.param.label); });

TEST(GameRunEnd, EndOfScriptEndsTheRunWithoutExitSave) {
    SRun run = RunGame("ends", "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(HasVar(run.vars, "x", "1"));
    EXPECT_FALSE(fs::exists(run.saveDir / "autosave.dat"));
}

TEST(GameRunEnd, FrameLimitClosesLikeTheWindowWithExitSave) {
    SRun run = RunGame("waits", "-frames 5");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(HasVar(run.vars, "x", "1"));
    EXPECT_TRUE(fs::exists(run.saveDir / "autosave.dat"));
}

TEST(GameRunEnd, TextReadInAnEarlierRunIsSkipped) {
    SRun first = RunGame("skipread", "-frames 20", "twice");
    EXPECT_FALSE(HasVarNamed(first.vars, "done"));
    SRun second = RunGame("skipread", "-frames 20", "twice", false);
    EXPECT_TRUE(HasVar(second.vars, "done", "1")) << second.vars;
    // The block after the click wait was never read: skip stops there.
    EXPECT_TRUE(HasVar(second.vars, "s.status.commandskip", "0"));
}

TEST(GameRunLog, BrokenScriptsAreLoggedAndSkipped) {
    SRun run = RunGame("badscript", "-frames 2 -debugmode 1 -debuglevel 1");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("main.iet(1): [nosuchtag] 未知のタグ、または未定義のマクロです。"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[jump file=\"missing.iet\" label=\"\"] 指定された場所は見つかりません。"),
              std::string::npos);
    EXPECT_NE(run.out.find("[jump file=\"\" label=\"nowhere\"] 指定された場所は見つかりません。"), std::string::npos);
    EXPECT_NE(run.out.find("main.iet(4): パラメータが不正です。"), std::string::npos);
    EXPECT_NE(run.out.find("呼び出しが深すぎます。"), std::string::npos);
}

TEST(GameRunLog, EventActionsLeadingNowhereAndBadKeysAreLogged) {
    SRun run =
        RunGame("events_scripts", "-frames 40 -debugmode 1 -debuglevel 1 " + InputOption("events_scripts.txt"), "log");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("[jump file=\"main.iet\" label=\"nowhere\"] 指定された場所は見つかりません。"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("main.iet(24): [keyconfig keys=\"13,300\" role=\"0\"] キーコード 300 は範囲外です"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[setonpush key=\"-1\" label=\"tc\"] キーコード -1 は範囲外です"), std::string::npos);
    EXPECT_TRUE(HasVar(run.vars, "ready", "1"));
}

TEST(GameRunLog, TraceAtLevelThreeShowsEvaluatedParameters) {
    SRun run = RunGame("flow", "-frames 1 -debugmode 1 -debuglevel 3");
    EXPECT_NE(run.out.find("main.iet(4): var data=\"$n+1\"(1) name=\"n\""), std::string::npos) << run.out;
    // Nested calls are indented by two spaces per level.
    EXPECT_NE(run.out.find("\n  macro.iet(2): var"), std::string::npos);
    EXPECT_EQ(run.out.find("\vgoto"), std::string::npos);
}

TEST(GameRunStart, MissingBootScriptFailsWithTheStartupError) {
    SRun run = RunGame("noboot", "");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("起動エラー"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("起動スクリプトの読み込みに失敗したため"), std::string::npos);
}

TEST(GameRunStart, FailedStartSaysWhatFailed) {
    SRun run = RunGame("noboot", "");
    EXPECT_NE(run.err.find("velmora: the boot script \"nothere.iet\" is not in the game folder "), std::string::npos)
        << run.err;
    // A game folder that is not there is named as such.
    SRun missing = RunGame("no_such_game_folder", "");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("起動エラー"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("no_such_game_folder does not exist"), std::string::npos) << missing.err;
}

// The options --help and --version answer on stdout and end the program.
TEST(GameRunStart, HelpAndVersion) {
    struct SOption {
        const char* option;
        const char* begins;
    };
    for (const SOption& c : {SOption{"--help", "Usage: velmora"}, SOption{"--version", "velmora "}}) {
        fs::path out = WorkDir("help", true) / "out";
        const std::string command =
            std::string("'") + VELMORA_BINARY_DIR + "/src/app/velmora' " + c.option + " >'" + out.string() + "' 2>&1";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << c.option;
        EXPECT_EQ(velmora::test::ReadText(out).rfind(c.begins, 0), 0u) << velmora::test::ReadText(out);
    }
}

// Relative file options are taken from the folder the command starts in,
// not from the game folder.
TEST(GameRunStart, RelativePathsAreFromTheStartingFolder) {
    fs::path here = WorkDir("relative", true);
    const std::string command = "cd '" + here.string() + "' && '" + VELMORA_BINARY_DIR + "/src/app/velmora' -game '" +
                                velmora::test::GameFolder("ends") +
                                "' -headless -frames 3 -savedir save -screenshot shot.png -dumpvars vars.json "
                                ">/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(here / "shot.png"));
    EXPECT_TRUE(fs::exists(here / "vars.json"));
    EXPECT_TRUE(fs::is_directory(here / "save"));
    EXPECT_FALSE(fs::exists(fs::path(velmora::test::GameFolder("ends")) / "shot.png"));
}

TEST(GameRunStart, SizeNoRendererCanMakeFailsTheStart) {
    SRun run = RunGame("hugesize", "-frames 2");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("100000 x 48"), std::string::npos) << run.err;
}

// Looking for an archive appended to the executable finds none in a plain
// build; that is no fault to report.
TEST(GameRunStart, NoAppendedArchiveIsNotLogged) {
    SRun run = RunGame("ends", "-debugmode 1 -debuglevel 3");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("name=\"x\""), std::string::npos) << "the trace reaches stdout: " << run.out;
    EXPECT_EQ(run.out.find("not an archive"), std::string::npos) << run.out;
}

TEST(GameRunStart, MalformedInputFileNamesTheLine) {
    SRun run = RunGame("clicks", InputOption("bad_input.txt"));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
}

TEST(GameRunStart, DumpListsLocalScopesBottomFirst) {
    SRun run = RunGame("scopes", "-frames 3");
    EXPECT_NE(run.vars.find("\"scopes\": [{\"p\": \"1\"}, {\"q\": \"2\"}]"), std::string::npos) << run.vars;
}

}  // namespace
