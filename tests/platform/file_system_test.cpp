/*
 * Exercises path lookup, atomic writing, cleanup of leftover temporaries and the confinement of
 * save paths, on real files. Each fixture test works in its own temporary directory, made before
 * it and removed after it. Write functions return an error value, so false means success. The
 * simulated write failure is a setting outside any writer object, so a test that turns it on has
 * to turn it off again.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/file_bytes.h"

namespace fs = std::filesystem;
using namespace velmora::platform;
using velmora::test::ReadText;

namespace {
// Gives each test an empty directory. The process id and test name keep parallel runs apart.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("velmora-fs-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a killed run with the same process id may have left, since tests count files
        // and expect an empty start.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }
    // Creates missing parent directories first and replaces the content of an existing file. It
    // writes straight to disk, so the path lookup is not told of the change.
    void Touch(const fs::path& p, const std::string& text = "x") {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path m_root;
};
}  // namespace

TEST_F(TempDir, ResolvesBackslashesAndCase) {
    Touch(m_root / "Graphic" / "BG" / "Room.png");
    const std::string base = m_root.string();
    struct Case {
        std::string name;
        bool found;
    };
    // Only case and the kind of slash may differ: another extension or the extra "s" in "graphics"
    // is a miss.
    const Case cases[] = {
        {base + "/Graphic/BG/Room.png", true},  {base + "\\Graphic\\BG\\Room.png", true},
        {base + "/graphic/bg/room.PNG", true},  {base + "\\GRAPHIC\\bg\\ROOM.png", true},
        {base + "/graphic/bg/room.jpg", false}, {base + "/graphics/bg/room.png", false},
    };
    for (const auto& c : cases) {
        auto r = ResolveDataPath(c.name);
        EXPECT_EQ(r.has_value(), c.found) << c.name;
        if (r) {
            // The result carries the spelling found on disk, whatever spelling was asked for.
            EXPECT_EQ(*r, (m_root / "Graphic" / "BG" / "Room.png").string());
        }
    }
}

// Needs a case-sensitive file system; elsewhere the second Touch would overwrite the first file.
TEST_F(TempDir, ExactNameWinsOverCaseInsensitiveMatch) {
    Touch(m_root / "a.txt", "lower");
    Touch(m_root / "A.txt", "upper");
    EXPECT_EQ(*ResolveDataPath((m_root / "A.txt").string()), (m_root / "A.txt").string());
    EXPECT_EQ(*ResolveDataPath((m_root / "a.txt").string()), (m_root / "a.txt").string());
}

TEST_F(TempDir, ShiftJisNameFindsUtf8File) {
    Touch(m_root / "\xE3\x81\x82.txt");  // あ.txt in UTF-8
    // The request holds the Shift_JIS bytes 82 A0 and the disk holds E3 81 82, so the lookup has
    // to convert the name before it can match.
    auto r = ResolveDataPath(m_root.string() + "/\x82\xA0.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (m_root / "\xE3\x81\x82.txt").string());
}

TEST_F(TempDir, NewFileIsSeenAfterDirectoryChanges) {
    // This miss comes first on purpose: if the lookup remembers it, it must notice by itself that
    // the directory changed, as nothing here clears a cache.
    EXPECT_FALSE(ResolveDataPath((m_root / "late.TXT").string()));
    Touch(m_root / "LATE.txt");
    EXPECT_TRUE(ResolveDataPath((m_root / "late.TXT").string()));
}

TEST_F(TempDir, AtomicWriteReplacesWholeFile) {
    // Neither "save" nor "deep" exists yet, so the write has to create both.
    const auto target = m_root / "save" / "deep" / "slot.dat";
    const std::string first = "first version";
    ASSERT_FALSE(WriteFileAtomically(target.string(), {reinterpret_cast<const uint8_t*>(first.data()), first.size()}));
    EXPECT_EQ(ReadText(target), first);
    const std::string second(100000, 'z');
    ASSERT_FALSE(
        WriteFileAtomically(target.string(), {reinterpret_cast<const uint8_t*>(second.data()), second.size()}));
    EXPECT_EQ(ReadText(target), second);
}

TEST_F(TempDir, AtomicWriteInPartsJoinsThem) {
    const auto target = m_root / "parts.dat";
    const std::string head = "head:", empty, body(5000, 'b');
    auto bytes = [](const std::string& text) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    // The empty part in the middle must add nothing and must not end the write early.
    const std::span<const uint8_t> parts[] = {bytes(head), bytes(empty), bytes(body)};
    ASSERT_FALSE(WriteFileAtomically(target.string(), parts));
    EXPECT_EQ(ReadText(target), head + body);
    // A failure in a later part leaves the file as it was.
    FailAtomicWritesAfter(100);
    // The head is 5 bytes, so the limit of 100 is reached inside the 5000-byte body, after a whole
    // part has already been written.
    EXPECT_TRUE(WriteFileAtomically(target.string(), parts));
    // -1 switches the simulated failure off; left on, it would break the writes of later tests.
    FailAtomicWritesAfter(-1);
    EXPECT_EQ(ReadText(target), head + body);
}

TEST_F(TempDir, FailedWriteLeavesOldFileAndNoTemporary) {
    const auto target = m_root / "slot.dat";
    Touch(target, "good old data");
    FailAtomicWritesAfter(10);
    const std::string next(1000, 'n');
    EXPECT_TRUE(WriteFileAtomically(target.string(), {reinterpret_cast<const uint8_t*>(next.data()), next.size()}));
    FailAtomicWritesAfter(-1);
    EXPECT_EQ(ReadText(target), "good old data");
    // Counts directory entries: exactly one means the old file is there and the half-written
    // temporary is gone.
    int files = 0;
    for (auto& e : fs::directory_iterator(m_root)) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(TempDir, AbandonedWriterLeavesNothing) {
    const auto target = m_root / "never.dat";
    {
        // The writer goes out of scope after Open and Write with no finishing call, so its
        // destructor has to drop the temporary and leave the target uncreated.
        CAtomicFileWriter w;
        ASSERT_FALSE(w.Open(target.string()));
        ASSERT_FALSE(w.Write("abc", 3));
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_empty(m_root));
}

TEST(FileSystem, ToSlashesTurnsEveryBackslash) {
    EXPECT_EQ(ToSlashes("save\\deep/dir\\f.dat"), "save/deep/dir/f.dat");
    EXPECT_EQ(ToSlashes("\\\\"), "//");
    EXPECT_EQ(ToSlashes(""), "");
}

TEST_F(TempDir, StaleTemporaryFilesOfOurNamingAreRemoved) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct SCase {
        const char* name;
        bool stale;
        bool removed;
    };
    // A file goes only if it is old and its name is a non-empty file name, ".tmp-" and six letters
    // or digits. Just the first two rows meet all of this, the second one in a subdirectory.
    const SCase cases[] = {
        {"slot.dat.tmp-Ab3xY9", true, true},
        {"sub/dir/autosave.dat.tmp-000000", true, true},
        {"saveg.dat.tmp-Zz9Qq1", false, false},  // another writer may be busy with it
        {"slot.dat", true, false},
        {"notes.tmp", true, false},
        {"slot.dat.tmp-12345", true, false},  // not six characters
        {".tmp-abcdef", true, false},         // no file name in front
        {"slot.dat.tmp-ab.def", true, false},
    };
    for (const SCase& c : cases) {
        Touch(m_root / c.name);
        // Set after Touch, because writing the file would reset its time to now.
        if (c.stale) fs::last_write_time(m_root / c.name, old);
    }
    EXPECT_EQ(RemoveStaleTemporaryFiles(m_root.string()), 2);
    for (const SCase& c : cases) EXPECT_EQ(fs::exists(m_root / c.name), !c.removed) << c.name;
    EXPECT_EQ(RemoveStaleTemporaryFiles((m_root / "missing").string()), 0);
}

TEST_F(TempDir, ConfinedNamesAndLinksThatLeave) {
    // Both slashes separate components, and a component that is exactly ".." is refused wherever
    // it stands. "..a" merely begins with dots and passes.
    const std::pair<const char*, bool> names[] = {
        {"a.dat", true},     {"dir/a.dat", true},      {"dir\\a.dat", true}, {"..a/b", true},
        {"", false},         {"/etc/passwd", false},   {"..", false},        {"a/../b", false},
        {"a\\..\\b", false}, {"\\etc\\passwd", false}, {"a/..", false},
    };
    for (const auto& [name, confined] : names) EXPECT_EQ(IsConfinedName(name), confined) << name;

    const fs::path saves = m_root / "saves";
    fs::create_directories(saves / "real");
    fs::create_directories(m_root / "elsewhere");
    // "out" and "file_out" lead out of the save directory, while "in" is a link that stays within
    // it, so links as such are not refused.
    fs::create_directory_symlink(m_root / "elsewhere", saves / "out");
    Touch(m_root / "elsewhere" / "f");
    fs::create_symlink(m_root / "elsewhere" / "f", saves / "file_out");
    fs::create_directory_symlink(saves / "real", saves / "in");
    EXPECT_TRUE(StaysInside((saves / "a.dat").string(), saves.string()));
    // The path does not exist yet; the answer has to come from the part that does, as it must for
    // out/new below.
    EXPECT_TRUE(StaysInside((saves / "new/dir/a.dat").string(), saves.string()));
    EXPECT_TRUE(StaysInside((saves / "in/a.dat").string(), saves.string()));
    EXPECT_FALSE(StaysInside((saves / "out/a.dat").string(), saves.string()));
    EXPECT_FALSE(StaysInside((saves / "out/new/a.dat").string(), saves.string()));
    EXPECT_FALSE(StaysInside((saves / "file_out").string(), saves.string()));
    // "savesx" begins with the text "saves" but is a sibling, so a plain prefix comparison would
    // wrongly accept it.
    EXPECT_FALSE(StaysInside((m_root / "savesx/a.dat").string(), saves.string()));
}
