/*
 * Checks how system.ini becomes "ini." variables and how the game archive, the save directory and
 * the game directory are chosen. ReadSystemIni fills the CDynamicVariables singleton, which
 * ResolveSaveDirectory relies on afterwards, so the tests call them in that order. The fixture
 * works in a temporary current directory and destroys the singleton around each test.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "support/temp_current_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class Startup : public ::testing::Test {
protected:
    // The variables live in a process-wide singleton; dropping them before and after keeps one
    // test's settings out of the next.
    void SetUp() override { CDynamicVariables::Destroy(); }
    void TearDown() override { CDynamicVariables::Destroy(); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_dir / name, std::ios::binary) << text;
        // A lookup made before the file existed may be remembered, as with root.pfs in the archive
        // test, so the cache is emptied after each write.
        platform::ClearPathCache();
    }
    test::CTempCurrentDir m_work{"velmora_startup_"};
    // Refers into m_work, so it must stay declared after it.
    const fs::path& m_dir = m_work.Path();
};

TEST_F(Startup, MissingSystemIniGivesDefaults) {
    ReadSystemIni();
    CDynamicVariables& c = CDynamicVariables::Instance();
    EXPECT_EQ(c.GetInt("ini.Width"), 800);
    EXPECT_EQ(c.GetInt("ini.Height"), 600);
    EXPECT_EQ(c.GetString("ini.Boot"), "main.iet");
    EXPECT_EQ(c.GetString("ini.Charset"), "Shift_JIS");
    EXPECT_EQ(c.GetInt("ini.SavePathCSIDL"), -1);
    EXPECT_FALSE(c.GetBool("ini.Frameless"));
}

TEST_F(Startup, SystemIniOverridesWithAtoiRules) {
    // Only the [WINDOWS] section counts: WIDTH=5 under [OTHER] must not replace 1280.
    // DEBUG_LEVEL=3x reads as 3, because atoi stops at the first character that is no digit.
    Write("system.ini",
          "[WINDOWS]\nWIDTH=1280\nHEIGHT=\nBOOT=start.iet\nFRAMELESS=true\nRESIZABLE=1\n"
          "DEBUG_LEVEL=3x\n[OTHER]\nWIDTH=5\n");
    ReadSystemIni();
    CDynamicVariables& c = CDynamicVariables::Instance();
    EXPECT_EQ(c.GetInt("ini.Width"), 1280);
    EXPECT_EQ(c.GetInt("ini.Height"), 600);  // empty value: default
    EXPECT_EQ(c.GetString("ini.Boot"), "start.iet");
    EXPECT_FALSE(c.GetBool("ini.Frameless"));  // "true" is atoi 0
    EXPECT_TRUE(c.GetBool("ini.Resizable"));
    EXPECT_EQ(c.GetInt("ini.DebugLevel"), 3);
}

TEST_F(Startup, GameArchivePrefersTheExecutablesNameThenRoot) {
    std::string exe = (m_dir / "game").string();
    // With no archive present the executable's path comes back as it was given.
    EXPECT_EQ(ChooseGameArchive(m_dir.string(), exe), exe);
    Write("root.pfs", "x");
    EXPECT_EQ(ChooseGameArchive(m_dir.string(), exe), (m_dir / "root.pfs").string());
    Write("game.pfs", "x");
    EXPECT_EQ(ChooseGameArchive(m_dir.string(), exe), (m_dir / "game.pfs").string());
}

TEST_F(Startup, SaveDirectoryBelowTheGameIsCreatedWithItsParents) {
    // Backslashes in SAVEPATH act as directory separators, giving three nested directories.
    Write("system.ini", "[WINDOWS]\nSAVEPATH=save\\slot\\a\n");
    ReadSystemIni();
    std::string path = ResolveSaveDirectory({}, m_dir.string());
    EXPECT_EQ(path, (m_dir / "save/slot/a").string());
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(Startup, SaveDirectoryDefaultsToGameAndOptionWins) {
    ReadSystemIni();
    EXPECT_EQ(ResolveSaveDirectory({}, m_dir.string()), m_dir.string());
    std::string wanted = (m_dir / "over").string();
    EXPECT_EQ(ResolveSaveDirectory({{"savedir", wanted}}, m_dir.string()), wanted);
    EXPECT_TRUE(fs::is_directory(wanted));
}

TEST_F(Startup, GameDirectoryOptionIsMadeAbsolute) {
    fs::create_directories(m_dir / "g");
    // The relative "g" is resolved against the current directory, which is m_dir, and not against
    // the executable's.
    EXPECT_EQ(ChooseGameDirectory({{"game", "g"}}, "/nonexistent/bin/velmora"), (m_dir / "g").string());
    // Without the option and no game data beside the executable: here.
    EXPECT_EQ(ChooseGameDirectory({}, "/nonexistent/bin/velmora"), m_dir.string());
}

}  // namespace
}  // namespace velmora
