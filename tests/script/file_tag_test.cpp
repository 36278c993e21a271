#include "script/file_tag.h"

#include <gtest/gtest.h>

#include "file/file_test_util.h"
#include "file/pack_writer.h"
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
        for (size_t i = 0; i < m_big.size(); ++i) m_big[i] = static_cast<uint8_t>(i * 7 + i / 4096);
        writer.AddBytes("data\\big.bin", m_big);
        writer.AddBytes("data\\small.txt", ToBytes("small"));
        ASSERT_FALSE(writer.Write("root.pfs"));
        CPackFile::SetGameArchivePath("root.pfs");
    }
    void TearDown() override {
        platform::FailAtomicWritesAfter(-1);
        CScratchDirTest::TearDown();
    }
    void Run(std::map<std::string, std::string> params) {
        CScriptBlock block("file", 12);
        block.params = std::move(params);
        FileTag(block, "game.iet");
    }

    CLogCapture m_sink;
    Bytes m_big;
};

}  // namespace

TEST_F(FileTagTest, CopiesAnArchiveEntryInPieces) {
    Run({{"command", "copy"}, {"src", "data/big.bin"}, {"dst", "out\\sub\\big.bin"}});
    EXPECT_TRUE(m_sink.lines.empty());
    EXPECT_EQ(ReadBytes("out/sub/big.bin"), m_big);
}

TEST_F(FileTagTest, ReportsErrorsWithScriptAndLine) {
    Run({{"command", "copy"}, {"src", "data/none.bin"}, {"dst", "x.bin"}});
    WriteBytes("blocker", ToBytes("a file"));
    Run({{"command", "copy"}, {"src", "data/small.txt"}, {"dst", "blocker/x.bin"}});
    EXPECT_EQ(m_sink.lines, (std::vector<std::string>{"1 game.iet(12): ファイルが見つかりません。",
                                                      "1 game.iet(12): 書き込み先ファイルが作成できません。"}));
    EXPECT_FALSE(std::filesystem::exists("x.bin"));
}

TEST_F(FileTagTest, FailedCopyLeavesTheOldDestination) {
    WriteBytes("keep.bin", ToBytes("old contents"));
    platform::FailAtomicWritesAfter(0x100000 + 10);
    Run({{"command", "copy"}, {"src", "data/big.bin"}, {"dst", "keep.bin"}});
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
    Run({{"command", "delete"}, {"target", "never.txt"}});

    CVelmoraPackFile file;
    EXPECT_TRUE(file.Open("late/a.txt"));
    ASSERT_FALSE(WritePack("late.pfs", EPackFormat::Pf1, {{"a.txt", "late"}}));
    EXPECT_TRUE(file.Open("late/a.txt"));
    Run({{"command", "clear_cache"}});
    EXPECT_FALSE(file.Open("late/a.txt"));
    EXPECT_TRUE(m_sink.lines.empty());
}
