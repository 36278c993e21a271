#include "script/file_tag.h"

#include <gtest/gtest.h>

#include "file/file_test_util.h"
#include "file/pack_writer.h"
#include "platform/dynamic_variables.h"
#include "support/log_capture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class FileTagTest : public CScratchDirTest {
protected:
    void SetUp() override {
        CScratchDirTest::SetUp();
        CPackWriter writer(EPackFormat::Pf2);
        m_big.resize(0x280000);
        // i * 7 alone repeats every 256 bytes; the added i / 4096 makes neighbouring 4 KiB blocks
        // differ. Byte 0 is 0, while byte 4096 is 28673 cut to 8 bits, which is 1.
        for (size_t i = 0; i < m_big.size(); ++i) m_big[i] = static_cast<uint8_t>(i * 7 + i / 4096);
        writer.AddBytes("data\\big.bin", m_big);
        writer.AddBytes("data\\small.txt", ToBytes("small"));
        ASSERT_FALSE(writer.Write("root.pfs"));
        CPackFile::SetGameArchivePath("root.pfs");
        // The game folder is its own save directory unless a test says so.
        CDynamicVariables::Instance().SetString("SaveDataPath", m_dir.string());
    }
    void TearDown() override {
        // Takes back the limit that FailedCopyLeavesTheOldDestination sets. It lives outside the
        // fixture, so it would otherwise carry over into later tests.
        platform::FailAtomicWritesAfter(-1);
        CScratchDirTest::TearDown();
    }
    void Run(std::map<std::string, std::string> params) {
        // The line number 12 and the script name passed below come back in the expected messages
        // as "game.iet(12)".
        CScriptBlock block("file", 12);
        block.params = CTagParams::FromMap(params);
        FileTag(block, "game.iet");
    }

    // Google Test builds a new fixture object per test, so the lines start out empty; within one
    // test they add up until cleared.
    CLogCapture m_sink;
    Bytes m_big;
};

}  // namespace

TEST_F(FileTagTest, CopiesAnArchiveEntryInPieces) {
    // The entry was stored with a backslash and is asked for with a slash, and the folders out and
    // out/sub do not exist yet, so the copy must match both separators and create the folders.
    Run({{"command", "copy"}, {"src", "data/big.bin"}, {"dst", "out\\sub\\big.bin"}});
    EXPECT_TRUE(m_sink.lines.empty());
    EXPECT_EQ(ReadBytes("out/sub/big.bin"), m_big);
}

TEST_F(FileTagTest, ReportsErrorsWithScriptAndLine) {
    Run({{"command", "copy"}, {"src", "data/none.bin"}, {"dst", "x.bin"}});
    // A plain file cannot hold children, so blocker/x.bin cannot be created. The source exists
    // here, which leaves the destination as the cause of the error.
    WriteBytes("blocker", ToBytes("a file"));
    Run({{"command", "copy"}, {"src", "data/small.txt"}, {"dst", "blocker/x.bin"}});
    EXPECT_EQ(m_sink.lines, (std::vector<std::string>{"1 game.iet(12): ファイルが見つかりません。",
                                                      "1 game.iet(12): 書き込み先ファイルが作成できません。"}));
    EXPECT_FALSE(std::filesystem::exists("x.bin"));
}

TEST_F(FileTagTest, FailedCopyLeavesTheOldDestination) {
    WriteBytes("keep.bin", ToBytes("old contents"));
    // The limit lies well below the 0x280000 bytes of the entry, so the copy fails when part of
    // the data has already been written.
    platform::FailAtomicWritesAfter(0x100000 + 10);
    Run({{"command", "copy"}, {"src", "data/big.bin"}, {"dst", "keep.bin"}});
    // This holds only if the new data stays apart from keep.bin until it is complete.
    EXPECT_EQ(ReadBytes("keep.bin"), ToBytes("old contents"));
    EXPECT_EQ(m_sink.lines.size(), 1u);
    // No temporary file is left behind.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);  // root.pfs and keep.bin
}

TEST_F(FileTagTest, DeleteAndClearCache) {
    WriteBytes("gone.txt", ToBytes("x"));
    Run({{"command", "delete"}, {"target", "gone.txt"}});
    EXPECT_FALSE(std::filesystem::exists("gone.txt"));
    // Deleting a file that does not exist is no error; the check for an empty log at the end of
    // the test covers it.
    Run({{"command", "delete"}, {"target", "never.txt"}});

    CVelmoraPackFile file;
    // Open returns true on failure. This first miss is remembered, so the second Open still fails
    // although late.pfs has been written by then; only clear_cache makes the archive visible.
    EXPECT_TRUE(file.Open("late/a.txt"));
    ASSERT_FALSE(WritePack("late.pfs", EPackFormat::Pf1, {{"a.txt", "late"}}));
    EXPECT_TRUE(file.Open("late/a.txt"));
    Run({{"command", "clear_cache"}});
    EXPECT_FALSE(file.Open("late/a.txt"));
    EXPECT_TRUE(m_sink.lines.empty());
}

// Scripts write and delete only inside the save directory and read only the
// game data and the save directory.
TEST_F(FileTagTest, StaysInsideTheGameAndTheSaveDirectory) {
    namespace fs = std::filesystem;
    fs::create_directories("saves");
    fs::create_directories("outside");
    WriteBytes("outside/victim.txt", ToBytes("keep"));
    WriteBytes("saves/own.txt", ToBytes("saved"));
    // The path link/victim.txt has no ".." and starts inside the save directory, so its text alone
    // does not show that it leads outside.
    fs::create_directory_symlink(m_dir / "outside", "saves/link");
    CDynamicVariables::Instance().SetString("SaveDataPath", (m_dir / "saves").string());
    const std::string victim = (m_dir / "outside" / "victim.txt").string();

    struct SCase {
        std::map<std::string, std::string> params;
        const char* message;  // nullptr: none
    };
    // A refused copy logs an error for the side that was refused, whereas a refused delete logs
    // nothing. Absolute paths, parent steps and the link are tried in turn.
    const SCase cases[] = {
        {{{"command", "copy"}, {"src", victim}, {"dst", "x.txt"}}, "ファイルが見つかりません。"},
        {{{"command", "copy"}, {"src", "../outside/victim.txt"}, {"dst", "x.txt"}}, "ファイルが見つかりません。"},
        {{{"command", "copy"}, {"src", "data/small.txt"}, {"dst", victim}}, "書き込み先ファイルが作成できません。"},
        {{{"command", "copy"}, {"src", "data/small.txt"}, {"dst", "..\\outside\\victim.txt"}},
         "書き込み先ファイルが作成できません。"},
        {{{"command", "copy"}, {"src", "data/small.txt"}, {"dst", "link/victim.txt"}},
         "書き込み先ファイルが作成できません。"},
        {{{"command", "delete"}, {"target", victim}}, nullptr},
        {{{"command", "delete"}, {"target", "../outside/victim.txt"}}, nullptr},
        {{{"command", "delete"}, {"target", "link/victim.txt"}}, nullptr},
        {{{"command", "delete"}, {"target", "root.pfs"}}, nullptr},  // game data, not a save
    };
    for (const SCase& c : cases) {
        m_sink.lines.clear();
        Run(c.params);
        // The parameters are sorted by key and "command" comes first, so a failure prints "copy"
        // or "delete".
        EXPECT_EQ(ReadBytes("outside/victim.txt"), ToBytes("keep")) << c.params.begin()->second;
        EXPECT_EQ(m_sink.lines, c.message ? std::vector<std::string>{std::string("1 game.iet(12): ") + c.message}
                                          : std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::exists("root.pfs"));
    EXPECT_FALSE(fs::exists("x.txt"));

    // A copy lands in the save directory, from the game data or from there.
    Run({{"command", "copy"}, {"src", "data/small.txt"}, {"dst", "copied.txt"}});
    // own.txt is not in the archive but in the save directory, so the source is looked up there as
    // well; the folder sub is created on the way.
    Run({{"command", "copy"}, {"src", "own.txt"}, {"dst", "sub/own2.txt"}});
    EXPECT_EQ(ReadBytes("saves/copied.txt"), ToBytes("small"));
    EXPECT_EQ(ReadBytes("saves/sub/own2.txt"), ToBytes("saved"));
    EXPECT_FALSE(fs::exists("copied.txt"));
    Run({{"command", "delete"}, {"target", "copied.txt"}});
    EXPECT_FALSE(fs::exists("saves/copied.txt"));
}
