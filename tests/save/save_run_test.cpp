// Saved games across runs of the real engine binary: one headless run saves,
// the next loads and must continue at the same place with the same state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
