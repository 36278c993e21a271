// Games with Lua run by the engine binary, headless: calllua and the class
// methods, the tag filter, the frame and click-wait hooks, onSave/onLoad
// across two runs, and runaway chunks.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "games/engine_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using velmora::test::HasVar;
using velmora::test::HasVarNamed;
using SRun = velmora::test::SEngineRun;

class LuaRun : public ::testing::Test {
protected:
    SRun Run(const std::string& game, const std::string& options) {
        return velmora::test::RunEngine(game, options + " -debugmode 1 -debuglevel 1", Work() / "save", Work(),
                                        "run" + std::to_string(++m_runs));
    }
    const fs::path& Work() const { return m_work.Path(); }

    velmora::test::CTempDir m_work{"velmora_lua_run_"};
    int m_runs = 0;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct SCase {
    const char* label;
    const char* game;
    const char* options;
    // name -> value that must be in the dump; "-" means absent.
    std::map<std::string, std::string> vars;
    // Lines the log must hold, each as often as given.
    std::map<std::string, size_t> log;
};

class LuaGame : public LuaRun, public ::testing::WithParamInterface<SCase> {};

TEST_P(LuaGame, EndsWithTheseVariablesAndLog) {
    const SCase& c = GetParam();
    SRun run = Run(c.game, c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [name, value] : c.vars) {
        if (value == "-")
            EXPECT_FALSE(HasVarNamed(run.vars, name)) << name << " in " << run.vars;
        else
            EXPECT_TRUE(HasVar(run.vars, name, value)) << name << "=" << value << " missing in " << run.vars;
    }
    for (const auto& [line, times] : c.log) EXPECT_EQ(Count(run.out, line), times) << line << " in\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, LuaGame,
                         ::testing::Values(
                             // calllua and the methods: a dotted name, a missing function, a
                             // queued tag with a number, the stack with and without calls,
                             // include, and a syntax error in a lua block.
                             SCase{"calls",
                                   "lua_calls",
                                   "-frames 2",
                                   {{"dotted", "a.b|1"},
                                    {"queued_before", "0"},
                                    {"queued", "12"},
                                    {"after_queue", "12"},
                                    {"stack", "1:main.iet"},
                                    {"instack", "main.iet,sub.iet"},
                                    {"from_lib", "yes"},
                                    {"done", "1"}},
                                   {{"main.iet(24): [Lua] 指定されたfunctionが見つかりません\n", 1},
                                    {"main.iet(33): [Lua] main.iet:32: unexpected symbol near '='\n", 1}}},
                             // The print entry swallows script text; tags from Lua are never
                             // filtered; a failing entry is logged for every tag and stays.
                             SCase{"filter",
                                   "lua_filter",
                                   "-frames 2",
                                   {{"printed", "「hello」"}, {"blocked", "lua"}, {"done", "1"}},
                                   {{"[Lua] TagFilter alreadyread: main.iet:11: bad filter\n", 2}}},
                             // Set in frame 1, called in each of the nine frames after.
                             SCase{"enterFrame", "lua_hooks", "-frames 10", {{"frames", "9"}}, {}},
                             SCase{"brokenEnterFrame",
                                   "lua_broken",
                                   "-frames 10",
                                   {},
                                   {{"[Lua] onEnterFrame broken: main.iet:3: broken handler\n", 1}}},
                             // setScriptStatus(0) ends the click wait without onClickWaitOut.
                             SCase{"clickWaitLeftByLua",
                                   "lua_clickwait",
                                   "-frames 5",
                                   {{"waitin", "1"}, {"passed", "1"}, {"waitout", "-"}},
                                   {}},
                             // Each runaway call is stopped and reported; the script goes on.
                             SCase{"runaway",
                                   "lua_runaway",
                                   "-frames 2",
                                   {{"after", "1"}},
                                   {{"main.iet(7): [Lua] Lua call took too long\n", 1},
                                    {"main.iet(8): [Lua] Lua call took too long\n", 1},
                                    {"main.iet(9): [Lua] Lua call took too long\n", 1}}}),
                         [](const ::testing::TestParamInfo<SCase>& test) { return std::string(test.param.label); });

// onSave runs before each file is written, onLoad after each is read; the
// loaded game brings its handler names back (the second run never calls
// setup, so did_setup stays nil there).
TEST_F(LuaRun, SaveAndLoadHooksAcrossTwoRuns) {
    SRun first = Run("lua_save", "-frames 3");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.vars.find("\"saves\": \"slot.dat,saveg.dat,system.dat,"), std::string::npos) << first.vars;
    EXPECT_TRUE(HasVar(first.vars, "ticks", "true:2")) << first.vars;

    SRun second = Run("lua_save", "-frames 3");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(HasVar(second.vars, "loads", "saveg.dat,system.dat,slot.dat,")) << second.vars;
    EXPECT_TRUE(HasVar(second.vars, "after_save", "1")) << second.vars;
    EXPECT_TRUE(HasVar(second.vars, "ticks", "nil:2")) << second.vars;
}

}  // namespace
