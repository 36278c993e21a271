/*
 * Runs the velmora-pack program as a separate process and checks its exit status, its output and
 * the files it leaves behind. Tool starts it through the shell from the scratch directory, returns
 * the status and collects standard output, while standard error goes to a file that Errors reads
 * afterwards. Each run overwrites that file, so Errors has to be asked before the next run. Some
 * tests also open the result with CVelmoraPackFile in this process, whose cached lookups the tool
 * cannot clear.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "file/pack_file.h"
#include "file/pack_writer.h"
#include "file_test_util.h"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

class PackToolTest : public CScratchDirTest {
protected:
    // Runs velmora-pack with args; returns the exit status, stdout in out.
    int Tool(const std::string& args, std::string* out = nullptr) {
        // The arguments go to the shell as they are, so spaces separate them and special
        // characters would need quoting.
        const std::string command =
            std::string(VELMORA_BINARY_DIR) + "/tools/pack/velmora-pack " + args + " 2>tool.err";
        FILE* pipe = popen(command.c_str(), "r");
        // -1 stands for a pipe that could not be opened, and below for a process that did not exit
        // normally, so neither can pass for a status of the tool.
        if (!pipe) return -1;
        std::string text;
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        // The pipe is read to its end first. Closing it earlier could cut off a tool that is still
        // writing.
        int status = pclose(pipe);
        if (out) *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Errors() { return Str(ReadBytes("tool.err")); }

    // The three files hold 7, 6 and 5000 bytes, which the listing and split tests rely on.
    void MakeTree() {
        WriteBytes("game/main.iet", ToBytes("*start\n"));
        WriteBytes("game/image/bg/room.png", ToBytes("pixels"));
        WriteBytes("game/sound/a.ogg", Bytes(5000, 7));
    }
};

}  // namespace

TEST_F(PackToolTest, CreateListExtractEveryFormat) {
    MakeTree();
    for (const char* format : {"pf0", "pf1", "pf2", "pf3"}) {
        SCOPED_TRACE(format);
        CPackFile::ClearCache();
        // Files left from the previous format would satisfy the comparison even if this extraction
        // wrote nothing.
        fs::remove_all("out");
        ASSERT_EQ(Tool(std::string("create root.pfs game --format ") + format), 0) << Errors();
        EXPECT_EQ(ReadBytes("root.pfs")[2], format[2]);
        std::string listing;
        ASSERT_EQ(Tool("list root.pfs", &listing), 0) << Errors();
        // Sizes are right-aligned in twelve columns and followed by two spaces. Entries come in
        // name order with backslashes, although main.iet was created first.
        EXPECT_EQ(listing,
                  "           6  image\\bg\\room.png\n"
                  "           7  main.iet\n"
                  "        5000  sound\\a.ogg\n");
        ASSERT_EQ(Tool("extract root.pfs out"), 0) << Errors();
        for (const char* f : {"main.iet", "image/bg/room.png", "sound/a.ogg"})
            EXPECT_EQ(ReadBytes(fs::path("out") / f), ReadBytes(fs::path("game") / f)) << f;
        // The engine reads what the tool wrote.
        CPackFile::SetGameArchivePath("root.pfs");
        CVelmoraPackFile file;
        ASSERT_FALSE(file.Open("image/bg/room.png"));
        EXPECT_EQ(ReadRest(file), "pixels");
    }
}

TEST_F(PackToolTest, SplitAndAppend) {
    MakeTree();
    // The tree holds 5013 bytes, more than one file may take, so a part has to follow. Listing the
    // main file covers its parts as well.
    ASSERT_EQ(Tool("create data.pfs game --format pf3 --split 4K"), 0) << Errors();
    EXPECT_TRUE(fs::exists("data.pfs.000"));
    std::string listing;
    ASSERT_EQ(Tool("list data.pfs", &listing), 0);
    EXPECT_NE(listing.find("sound\\a.ogg"), std::string::npos);

    WriteBytes("game.bin", ToBytes("\x7f"
                                   "ELF fake program"));
    // Naming data.pfs takes in its part too: both the large sound and the small script are read
    // back through game.bin.
    ASSERT_EQ(Tool("append game.bin data.pfs"), 0) << Errors();
    CPackFile::SetGameArchivePath("game.bin");
    CVelmoraPackFile file;
    ASSERT_FALSE(file.Open("sound/a.ogg"));
    EXPECT_EQ(file.Size(), 5000);
    ASSERT_FALSE(file.Open("main.iet"));
    EXPECT_EQ(ReadRest(file), "*start\n");
    // The appended executable is an archive of its own for the tool too.
    ASSERT_EQ(Tool("list game.bin", &listing), 0) << Errors();
    EXPECT_NE(listing.find("image\\bg\\room.png"), std::string::npos);
}

TEST_F(PackToolTest, ExtractRefusesNamesLeavingTheDirectory) {
    CPackWriter writer(EPackFormat::Pf1);
    // The first name climbs out of the output directory, the second is absolute, and the third
    // enters one directory but leaves two. A name is judged by where it ends up, not just by how
    // it starts.
    writer.AddBytes("..\\escape.txt", ToBytes("bad"));
    writer.AddBytes("\\abs.txt", ToBytes("bad"));
    writer.AddBytes("ok\\..\\..\\up.txt", ToBytes("bad"));
    writer.AddBytes("fine.txt", ToBytes("good"));
    ASSERT_FALSE(writer.Write("evil.pfs"));
    fs::create_directories("target");
    // A refused entry makes the status 1 but does not stop the run, so fine.txt is still written.
    EXPECT_EQ(Tool("extract evil.pfs target/inner"), 1);
    EXPECT_NE(Errors().find("refused"), std::string::npos);
    EXPECT_EQ(ReadBytes("target/inner/fine.txt"), ToBytes("good"));
    EXPECT_FALSE(fs::exists("target/escape.txt"));
    EXPECT_FALSE(fs::exists("escape.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_FALSE(fs::exists("up.txt"));
}

// Two entries that name one file, a NUL inside a name, and a link that
// leads out of the packed folder.
TEST_F(PackToolTest, EntriesThatCollideOrHideAreReported) {
    // The writer stores `\` only; another tool may store "a/b.txt" as it is.
    CPackWriter writer(EPackFormat::Pf1);
    // The underscore holds the place of a slash that is patched in below. Both names have seven
    // characters, so no length or offset in the archive changes.
    writer.AddBytes("a_b.txt", ToBytes("first"));
    writer.AddBytes("a\\b.txt", ToBytes("second"));
    // The explicit length of 16 keeps the NUL and what follows it. Built from the bare literal the
    // string would end after "x".
    writer.AddBytes(std::string("x\0y\\..\\..\\up.txt", 16), ToBytes("bad"));
    Bytes archive;
    writer.ToBytes(archive);
    const std::string raw(archive.begin(), archive.end());
    const size_t at = raw.find("a_b.txt");
    ASSERT_NE(at, std::string::npos);
    // pf1 stores its index in plain bytes, so the name can be found and changed in place. In pf3
    // the search would fail.
    archive[at + 1] = '/';
    WriteBytes("twins.pfs", archive);
    EXPECT_EQ(Tool("extract twins.pfs out"), 1);
    // Both names lead to out/a/b.txt. The first entry keeps the file, and the second is refused
    // instead of overwriting it.
    EXPECT_EQ(ReadBytes("out/a/b.txt"), ToBytes("first"));
    EXPECT_NE(Errors().find("refused entry a\\b.txt: it is the same file as a/b.txt"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("x\\x00y\\..\\..\\up.txt"), std::string::npos) << Errors();

    WriteBytes("secret.txt", ToBytes("not the game's"));
    WriteBytes("game/main.iet", ToBytes("*start\n"));
    WriteBytes("game/real.txt", ToBytes("inside"));
    // The link targets start from m_dir because a relative target would be resolved from the
    // directory of the link, not from the working directory.
    fs::create_symlink(m_dir / "secret.txt", "game/leak.txt");
    fs::create_symlink(m_dir / "game" / "real.txt", "game/alias.txt");
    // A skipped link is only reported on standard error. The archive is still made and the status
    // stays 0.
    ASSERT_EQ(Tool("create game.pfs game"), 0) << Errors();
    EXPECT_NE(Errors().find("skipped"), std::string::npos) << Errors();
    std::string listing;
    ASSERT_EQ(Tool("list game.pfs", &listing), 0);
    EXPECT_EQ(listing.find("leak.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("alias.txt"), std::string::npos) << "a link inside the folder is packed";
}

TEST_F(PackToolTest, BadArgumentsAndInputsFail) {
    MakeTree();
    WriteBytes("not-an-archive", ToBytes("hello world"));
    // Status 2 means the command line itself is wrong, such as an unknown command, a missing
    // argument or a split size of 0. Status 1 means the arguments were understood but an input is
    // missing or is no archive. Either way something must be written to standard error.
    struct Case {
        const char* args;
        int status;
    } cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"create only-out", 2},
        {"create x.pfs game --format pf9", 2},
        {"create x.pfs game --split", 2},
        {"create x.pfs game --split 0", 2},
        {"create x.pfs no-such-dir", 1},
        {"list", 2},
        {"list no-such.pfs", 1},
        {"list not-an-archive", 1},
        {"extract not-an-archive out", 1},
        {"append", 2},
        {"append no-such-exe not-an-archive", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tool(c.args), c.status) << c.args;
        EXPECT_FALSE(Errors().empty()) << c.args;
    }
    std::string help;
    // Asked for directly, the usage text goes to standard output and counts as success, whereas an
    // empty command line gives status 2.
    EXPECT_EQ(Tool("--help", &help), 0);
    EXPECT_NE(help.find("usage"), std::string::npos);
}
