// Saved games across runs of the real engine binary: one headless run saves,
// the next loads and must continue at the same place with the same state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "games/engine_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using velmora::test::HasVar;
using velmora::test::HasVarNamed;
using SRun = velmora::test::SEngineRun;

class SaveRunTest : public ::testing::Test {
protected:
    SRun Run(const std::string& game, const std::string& options) {
        return velmora::test::RunEngine(game, options, Work() / "save", Work(), "run" + std::to_string(++m_runs));
    }
    bool Saved(const std::string& name) const { return fs::exists(Work() / "save" / name); }

    const fs::path& Work() const { return m_work.Path(); }

    velmora::test::CTempDir m_work{"velmora_save_run_"};
    int m_runs = 0;
};

std::string ScopesOf(const std::string& vars) {
    size_t at = vars.find("\"scopes\"");
    return at == std::string::npos ? std::string() : vars.substr(at);
}

TEST_F(SaveRunTest, SecondRunContinuesInsideTheCalls) {
    SRun first = Run("save_basic", "-frames 5");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(Saved("slot.dat"));
    EXPECT_TRUE(Saved("saveg.dat")) << "the exit writes the system data";
    EXPECT_TRUE(Saved("system.dat"));
    EXPECT_TRUE(HasVar(first.vars, "t.fresh", "1")) << first.vars;
    EXPECT_TRUE(HasVar(first.vars, "who", "alice")) << first.vars;

    SRun second = Run("save_basic", "-frames 5");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_FALSE(HasVarNamed(second.vars, "t.fresh")) << "started from the saved game: " << second.vars;
    for (const char* name : {"f.a", "f.in", "f.afterSave"}) {
        EXPECT_TRUE(HasVarNamed(second.vars, name)) << name << " in " << second.vars;
    }
    EXPECT_TRUE(HasVar(second.vars, "f.a", "5"));
    EXPECT_FALSE(HasVarNamed(second.vars, "f.back")) << "still waiting inside the macro";
    EXPECT_EQ(ScopesOf(second.vars), ScopesOf(first.vars)) << "the same call scopes, bottom first";

    SRun third = Run("save_basic", "-frames 10 -autoclick");
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_TRUE(HasVar(third.vars, "f.back", "6")) << "returns through both calls: " << third.vars;
    EXPECT_FALSE(HasVarNamed(third.vars, "t.fresh"));
}

TEST_F(SaveRunTest, ExitAutosaveIsLoadedNextTime) {
    SRun first = Run("save_autoload", "-frames 3");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(Saved("autosave.dat"));
    EXPECT_TRUE(HasVar(first.vars, "t.fresh", "1"));

    SRun second = Run("save_autoload", "-frames 3");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(HasVar(second.vars, "f.x", "1")) << second.vars;
    EXPECT_FALSE(HasVarNamed(second.vars, "t.fresh")) << second.vars;
    EXPECT_FALSE(HasVarNamed(second.vars, "f.y")) << "back at the first click wait";

    SRun third = Run("save_autoload", "-frames 8 " + velmora::test::InputOption("click_at_3.txt"));
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_TRUE(HasVar(third.vars, "f.y", "1")) << "the click continues the loaded game: " << third.vars;
    EXPECT_FALSE(HasVarNamed(third.vars, "t.fresh"));
}

TEST_F(SaveRunTest, EventHandlersPushKeysAndEngineActionsComeBack) {
    SRun first = Run("events_save", "-frames 5");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(Saved("events.dat"));

    SRun second = Run("events_save", "-frames 20 " + velmora::test::InputOption("events_save.txt"));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(HasVar(second.vars, "over", "1")) << second.vars;
    EXPECT_TRUE(HasVar(second.vars, "clicked", "1"));
    EXPECT_TRUE(HasVar(second.vars, "pushed", "1"));
    // C was bound to auto mode on before the save; the action comes too.
    EXPECT_TRUE(HasVar(second.vars, "autoin", "1"));
    EXPECT_TRUE(HasVar(second.vars, "s.status.automode", "1"));
}

TEST_F(SaveRunTest, CorruptAutosaveIsIgnored) {
    fs::create_directories(Work() / "save");
    // A valid header, then a table count far beyond the file.
    const char bytes[] = {'B', 'O', 'W', 'S', '\xE8', '\x03', 0, 0, '\xFF', '\xFF', '\xFF', '\x7F'};
    std::ofstream(Work() / "save" / "autosave.dat", std::ios::binary).write(bytes, sizeof bytes);
    SRun run = Run("save_autoload", "-frames 3");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(HasVar(run.vars, "t.fresh", "1")) << "the game starts afresh: " << run.vars;
    EXPECT_TRUE(HasVar(run.vars, "f.x", "1"));
}

}  // namespace

namespace {

// Killed at random moments while it saves, the game always starts again
// from a save file that loads, with its global and system data intact.
TEST(SaveCrashConsistency, KillsWhileSavingLeaveLoadableFiles) {
    velmora::test::CTempDir work("velmora_save_kill_");
    const fs::path saveDir = work.Path() / "save";
    constexpr int kKills = 50;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> delayMs(250, 700);
    for (int i = 0; i < kKills; ++i) {
        const std::string command = "timeout -s KILL " + std::to_string(delayMs(random) / 1000.0) + " '" +
                                    VELMORA_BINARY_DIR + "/src/app/velmora' -game '" +
                                    velmora::test::GameFolder("save_loop") +
                                    "' -headless -frames 100000000 -savedir '" + saveDir.string() + "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
    }
    SRun last =
        velmora::test::RunEngine("save_loop", "-frames 2 -debugmode 1 -debuglevel 1", saveDir, work.Path(), "last");
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_FALSE(HasVarNamed(last.vars, "g.loadfailed")) << last.out;
    // The counters went on across the kills: the saved game, the global
    // and the system data each came back every time (a write cut between
    // the three files leaves them at most one step apart per kill).
    auto number = [&](const std::string& name) {
        const std::string key = "\"" + name + "\": \"";
        const size_t at = last.vars.find(key);
        return at == std::string::npos ? -1 : std::atoi(last.vars.c_str() + at + key.size());
    };
    const int saved = number("f.n"), global = number("g.n"), system = number("s.n");
    EXPECT_GT(saved, kKills) << last.vars;
    EXPECT_GE(global + kKills, saved) << last.vars;
    EXPECT_GE(system + kKills, saved) << last.vars;
}

}  // namespace
