/*
 * Builds small pack archives in a scratch directory and checks that they read back as expected.
 * Archives come from CPackWriter, or are laid out byte by byte where the reader must be checked
 * alone. A test usually names one with SetGameArchivePath and then opens entries through
 * CVelmoraPackFile. The game archive path and the remembered lookups belong to CPackFile as a
 * whole, not to one object, so a test that rewrites an archive under the same name calls
 * ClearCache before reading it. Open, Write and ReadPackIndex give a true value on failure, so
 * ASSERT_FALSE on them means success.
 */
#include "file/pack_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "file/file_factory.h"
#include "file/pack_index.h"
#include "file/pack_key.h"
#include "file/pack_writer.h"
#include "file_test_util.h"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

class PackFileTest : public CScratchDirTest {};

// Appends a 32-bit byte count and then the bytes, with no terminating NUL, so "x" takes five bytes
// and an empty string four.
void PutString(Bytes& b, std::string_view s) {
    Put32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// Values wrap at 256, and since 31 is odd the sequence repeats only after 256 bytes. Seed 3 starts
// 3, 34, 65. A read that is shifted by a few bytes or takes another seed's data therefore compares
// unequal.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed);
    return b;
}

// A failed open becomes a marker string, so a caller can compare contents in one line and still
// tell a missing entry from an empty one, which reads as "".
std::string ReadEntry(std::string_view name) {
    CVelmoraPackFile file;
    if (file.Open(name)) return "<missing>";
    return ReadRest(file);
}

std::vector<std::string> List(std::string_view archive) {
    CVelmoraPackFile file;
    std::vector<std::string> names;
    if (file.ListArchive(archive, names)) return {"<failed>"};
    return names;
}

// The start of a hand-built pf1/pf2 index: object table count 0, one entry,
// its name.
Bytes OneEntryIndex(std::string_view name) {
    Bytes index;
    Put32(index, 0);
    Put32(index, 1);
    PutString(index, name);
    return index;
}

// A pf1-pf3 archive: signature, index length, index, entry data.
Bytes IndexedArchive(std::string_view signature, const Bytes& index, std::string_view data) {
    Bytes b = ToBytes(signature);
    Put32(b, static_cast<uint32_t>(index.size()));
    b.insert(b.end(), index.begin(), index.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

const EPackFormat kFormats[] = {EPackFormat::Pf0, EPackFormat::Pf1, EPackFormat::Pf2, EPackFormat::Pf3};

}  // namespace

TEST_F(PackFileTest, EveryFormatRoundTrips) {
    // More than 65535 bytes, so a size or offset cut to 16 bits would show up.
    const Bytes big = Pattern(70000, 3);
    for (EPackFormat format : kFormats) {
        SCOPED_TRACE(static_cast<int>(format));
        // Each round writes arc.pfs again in another format, and anything remembered from the
        // previous round would describe the old layout.
        CPackFile::ClearCache();
        CPackWriter writer(format);
        writer.AddBytes("a.txt", ToBytes("hello"));
        writer.AddBytes("dir/b.bin", big);
        writer.AddBytes("empty", {});
        ASSERT_FALSE(writer.Write("arc.pfs"));
        Bytes raw = ReadBytes("arc.pfs");
        ASSERT_GE(raw.size(), 3u);
        // The third signature byte is the format's digit, which this ties to the numeric value of
        // the enumerator: Pf2 has to be 2 for "pf2".
        EXPECT_EQ(raw[2], '0' + static_cast<int>(format));

        // The name was added as dir/b.bin, but the writer stores it with a backslash.
        EXPECT_EQ(List("arc.pfs"), (std::vector<std::string>{"a.txt", "dir\\b.bin", "empty"}));
        CPackFile::SetGameArchivePath("arc.pfs");
        EXPECT_EQ(ReadEntry("a.txt"), "hello");
        EXPECT_EQ(ReadEntry("dir\\b.bin"), Str(big));
        EXPECT_EQ(ReadEntry("empty"), "");
        CPackIndexInfo info;
        CFile file;
        CPackFile::EntryMap entries;
        ASSERT_FALSE(file.Open("arc.pfs"));
        ASSERT_FALSE(ReadPackIndex(file, "arc.pfs", entries, &info));
        EXPECT_EQ(info.format, format);
        // A bare archive starts at the beginning of its file. The base is nonzero only when a host
        // program precedes it.
        EXPECT_EQ(info.base, 0u);
    }
}

TEST_F(PackFileTest, Pf3IndexIsScrambledButPf2IsNot) {
    for (EPackFormat format : {EPackFormat::Pf2, EPackFormat::Pf3}) {
        CPackWriter writer(format);
        writer.AddBytes("secret_name.txt", ToBytes("x"));
        Bytes raw;
        ASSERT_FALSE(writer.ToBytes(raw));
        bool plain = Str(raw).find("secret_name.txt") != std::string::npos;
        EXPECT_EQ(plain, format == EPackFormat::Pf2);
    }
}

// Archives laid out by hand, so the reader is checked independently of the
// writer.
TEST_F(PackFileTest, ReadsHandBuiltArchives) {
    // pf0: one record, offset relative to the archive start.
    Bytes pf0 = ToBytes("pf0");
    // The entry count follows the signature, so the records start at byte 7. Each takes 268 bytes:
    // 260 for the zero-padded name, then the offset and the size.
    Put32(pf0, 1);
    Bytes record(268, 0);
    std::memcpy(record.data(), "d\\x.txt", 7);
    pf0.insert(pf0.end(), record.begin(), record.end());
    // The data follows the only record, at 7 + 268 = 275.
    Set32(pf0, 7 + 260, 7 + 268);
    Set32(pf0, 7 + 264, 3);
    for (char c : std::string("abc")) pf0.push_back(static_cast<uint8_t>(c));

    // pf1: table count, entry count, name, offset, size.
    Bytes index1 = OneEntryIndex("x");
    // The offset counts from the archive start: 7 bytes of signature and index length, then the
    // index. OneEntryIndex gives 4 + 4 + 4 + 1 = 13 bytes, and offset and size bring it to 21, so
    // the data begins at 28.
    Put32(index1, 7 + 21);
    Put32(index1, 3);
    const Bytes pf1 = IndexedArchive("pf1", index1, "def");

    // pf2: the location is a nested archive of 16 bytes with an empty path.
    Bytes index2 = OneEntryIndex("x");
    // The 16 bytes are the nested table count, the length of the empty path, the offset and the
    // size, four bytes each. A longer path would raise this number too.
    Put32(index2, 16);
    Put32(index2, 0);
    PutString(index2, "");
    // The index is 13 + 4 + 16 = 33 bytes long here, which puts the data at 40. Changing the name
    // or the path moves it.
    Put32(index2, 7 + 33);
    Put32(index2, 3);
    const Bytes pf2 = IndexedArchive("pf2", index2, "ghi");

    // pf3 has the layout of pf2, with the index XORed by a 20-byte repeating key. The key position
    // counts from the start of the index, so byte 7 of the file meets key byte 0. Signature, index
    // length and entry data stay as they are.
    Bytes pf3 = pf2;
    pf3[2] = '3';
    for (size_t i = 0; i < index2.size(); ++i) pf3[7 + i] ^= kPackIndexKey[i % 20];

    struct Case {
        const char* file;
        Bytes bytes;
        const char* name;
        const char* content;
    } cases[] = {{"h0.pfs", pf0, "d/x.txt", "abc"},
                 {"h1.pfs", pf1, "x", "def"},
                 {"h2.pfs", pf2, "x", "ghi"},
                 {"h3.pfs", pf3, "x", "ghi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes(c.file, c.bytes);
        CPackFile::SetGameArchivePath(c.file);
        CVelmoraPackFile file;
        ASSERT_FALSE(file.Open(c.name));
        EXPECT_EQ(ReadRest(file), c.content);
        EXPECT_EQ(file.GetArchivePath(), c.file);
    }
}

TEST_F(PackFileTest, ExecutableHosts) {
    // The field at 0x1C stays zero, while the filler from 0x20 on makes the last bytes of the host
    // nonzero. The two ways of finding the base thus start from distinct values.
    Bytes mz(0x40, 0);
    mz[0] = 'M';
    mz[1] = 'Z';
    for (size_t i = 0x20; i < mz.size(); ++i) mz[i] = 0xCC;
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // ELF is one.
    const Bytes elf = ToBytes(
        "\x7f"
        "ELF-host-program-bytes");

    for (EPackFormat format : kFormats) {
        SCOPED_TRACE(static_cast<int>(format));
        CPackWriter writer(format);
        writer.AddBytes("bg\\room.png", ToBytes("pixels"));
        writer.AddBytes("main.iet", ToBytes("script"));

        // MZ whose header field at 0x1C holds the base.
        Bytes archive;
        // The writer is told that 64 bytes of host will precede the archive. The host itself is
        // not part of the result and is joined on below.
        ASSERT_FALSE(writer.ToBytes(archive, mz.size()));
        Bytes field = mz;
        Set32(field, 0x1C, static_cast<uint32_t>(mz.size()));
        field.insert(field.end(), archive.begin(), archive.end());
        WriteBytes("field.exe", field);

        // MZ with the field 0: the last four bytes hold the base.
        Bytes tail = mz;
        tail.insert(tail.end(), archive.begin(), archive.end());
        Put32(tail, static_cast<uint32_t>(mz.size()));
        WriteBytes("tail.exe", tail);

        // A Linux executable made by the append operation.
        WriteBytes("game", elf);
        // The execute permission is set before the append, so the check after it shows that
        // appending keeps it.
        fs::permissions("game", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        ASSERT_FALSE(writer.AppendTo("game"));
        EXPECT_EQ(fs::status("game").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        Bytes appended = ReadBytes("game");
        EXPECT_EQ(Bytes(appended.begin(), appended.begin() + elf.size()), elf);

        for (const char* host : {"field.exe", "tail.exe", "game"}) {
            SCOPED_TRACE(host);
            // The three host names are reused for each format, so lookups from the previous round
            // must go before the new files are read.
            CPackFile::ClearCache();
            CPackFile::SetGameArchivePath(host);
            EXPECT_EQ(ReadEntry("bg/room.png"), "pixels");
            EXPECT_EQ(ReadEntry("main.iet"), "script");
        }
    }
}

TEST_F(PackFileTest, Pf0EntryAtOffsetZeroInHostIsAtTheBase) {
    // The entry covers the archive's own first three bytes, "pf0".
    Bytes file(0x40, 0);
    file[0] = 'M';
    file[1] = 'Z';
    Set32(file, 0x1C, 0x40);
    for (char c : std::string("pf0")) file.push_back(static_cast<uint8_t>(c));
    Put32(file, 1);
    Bytes record(268, 0);
    record[0] = 'x';
    // The offset in the record stays zero and only the size is set. With the base at 0x40 the
    // entry starts at byte 64 of the file, where the signature is; read from the start of the file
    // it would begin with "MZ".
    Set32(record, 264, 3);
    file.insert(file.end(), record.begin(), record.end());
    WriteBytes("host.exe", file);
    CPackFile::SetGameArchivePath("host.exe");
    EXPECT_EQ(ReadEntry("x"), "pf0");
}

// Later parts win over earlier ones and over the main archive: a is in the main file and in part
// 002, and the part's copy is read. There is no part 001, yet 002 is still found.
TEST_F(PackFileTest, PartsMergeInOrderAndAGapDoesNotStopTheSearch) {
    ASSERT_FALSE(WritePack("root.pfs", EPackFormat::Pf2, {{"a", "main-a"}, {"b", "main-b"}}));
    ASSERT_FALSE(WritePack("root.pfs.000", EPackFormat::Pf2, {{"b", "part0-b"}, {"c", "part0-c"}}));
    ASSERT_FALSE(WritePack("root.pfs.002", EPackFormat::Pf2, {{"a", "part2-a"}, {"d", "part2-d"}}));
    CPackFile::SetGameArchivePath("root.pfs");
    EXPECT_EQ(ReadEntry("a"), "part2-a");
    EXPECT_EQ(ReadEntry("b"), "part0-b");
    EXPECT_EQ(ReadEntry("c"), "part0-c");
    EXPECT_EQ(ReadEntry("d"), "part2-d");
    CVelmoraPackFile file;
    ASSERT_FALSE(file.Open("d"));
    EXPECT_EQ(file.GetArchivePath(), "root.pfs.002");
}

// Three entries of 300 bytes fit in 1000, while a fourth would make 1200 and has to go to the next
// file. The 2000-byte entry exceeds the limit by itself and is still written, alone in its file,
// which is why the check also accepts a single entry. Only entry data is counted, not the index.
TEST_F(PackFileTest, SplitWriterKeepsEachFileWithinTheLimit) {
    CPackWriter writer(EPackFormat::Pf3);
    for (int i = 0; i < 10; ++i) writer.AddBytes("f" + std::to_string(i), Pattern(300, static_cast<uint8_t>(i)));
    writer.AddBytes("huge", Pattern(2000, 9));
    ASSERT_FALSE(writer.Write("split.pfs", nullptr, 1000));
    ASSERT_TRUE(fs::exists("split.pfs.000"));
    for (const char* part : {"split.pfs", "split.pfs.000", "split.pfs.001", "split.pfs.002"}) {
        CPackFile::EntryMap entries;
        CFile file;
        ASSERT_FALSE(file.Open(part)) << part;
        ASSERT_FALSE(ReadPackIndex(file, part, entries));
        uint64_t data = 0;
        for (const auto& [name, header] : entries) data += header.size;
        EXPECT_TRUE(data <= 1000 || entries.size() == 1) << part;
    }
    CPackFile::SetGameArchivePath("split.pfs");
    EXPECT_EQ(List("split.pfs").size(), 11u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ReadEntry("f" + std::to_string(i)), Str(Pattern(300, static_cast<uint8_t>(i))));
    EXPECT_EQ(ReadEntry("huge"), Str(Pattern(2000, 9)));
}

TEST_F(PackFileTest, LookupOrder) {
    ASSERT_FALSE(WritePack("root.pfs", EPackFormat::Pf2, {{"a.txt", "from archive"}, {"dir\\b.txt", "b"}}));
    // A loose file wins over an entry of the same name, and its archive path is then empty.
    WriteBytes("a.txt", ToBytes("from disk"));
    CPackFile::SetGameArchivePath("root.pfs");

    CVelmoraPackFile file;
    ASSERT_FALSE(file.Open("a.txt"));
    EXPECT_EQ(ReadRest(file), "from disk");
    EXPECT_EQ(file.GetArchivePath(), "");
    EXPECT_EQ(file.Size(), 9);

    for (const char* name : {"dir/b.txt", "dir\\b.txt"}) {
        ASSERT_FALSE(file.Open(name)) << name;
        EXPECT_EQ(ReadRest(file), "b");
        EXPECT_EQ(file.GetName(), "dir\\b.txt");
        EXPECT_EQ(file.GetArchivePath(), "root.pfs");
    }
    // Entry names are byte-exact.
    EXPECT_TRUE(file.Open("DIR/b.txt"));
}

// The directories of a name can themselves be archives: graphic/bg/a.png is bg\a.png in
// graphic.pfs, and graphic/bg/c.png is c.png in graphic/bg.pfs. No game archive is set here, so
// these entries are found through their prefixes alone.
TEST_F(PackFileTest, PrefixArchives) {
    ASSERT_FALSE(WritePack("graphic.pfs", EPackFormat::Pf1, {{"bg\\a.png", "outer"}}));
    ASSERT_FALSE(WritePack("graphic/bg.pfs", EPackFormat::Pf2, {{"c.png", "inner"}}));

    EXPECT_EQ(ReadEntry("graphic/bg/a.png"), "outer");
    EXPECT_EQ(ReadEntry("graphic\\bg\\c.png"), "inner");
    CVelmoraPackFile file;
    ASSERT_FALSE(file.Open("graphic/bg/c.png"));
    EXPECT_EQ(file.GetArchivePath(), "graphic\\bg.pfs");
    EXPECT_TRUE(file.Open("graphic/bg/none.png"));
    // A name without a separator is only looked for on disk and in the game
    // archive.
    EXPECT_TRUE(file.Open("a.png"));
}

TEST_F(PackFileTest, MissingNamesAreRememberedUntilTheCacheIsCleared) {
    CVelmoraPackFile file;
    EXPECT_TRUE(file.Open("late/x.txt"));
    ASSERT_FALSE(WritePack("late.pfs", EPackFormat::Pf2, {{"x.txt", "late"}}));
    // The archive exists by now, but the failed lookup is remembered and the disk is not asked
    // again until ClearCache.
    EXPECT_TRUE(file.Open("late/x.txt"));
    CPackFile::ClearCache();
    ASSERT_FALSE(file.Open("late/x.txt"));
    EXPECT_EQ(ReadRest(file), "late");
}

TEST_F(PackFileTest, EntryWindow) {
    // The entry under test lies between two others, so a read that leaves its window at either end
    // would return their bytes.
    ASSERT_FALSE(WritePack("root.pfs", EPackFormat::Pf2, {{"a", "0123456789"}, {"b", "abcdef"}, {"c", "ZYXWV"}}));
    CPackFile::SetGameArchivePath("root.pfs");

    CVelmoraPackFile file;
    ASSERT_FALSE(file.Open("b"));
    char buf[32] = {};
    EXPECT_EQ(file.Size(), 6);
    EXPECT_EQ(file.Tell(), 0);
    // The second argument is the origin: 0 for the start, 1 for the current position, 2 for the
    // end. A relative move that would leave the window reports success but changes nothing.
    EXPECT_EQ(file.Seek(-1, 1), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Read(buf, sizeof buf), 6u);
    EXPECT_EQ(std::string(buf, 6), "abcdef");
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(file.Read(buf, sizeof buf), 0u);
    EXPECT_EQ(file.Seek(1, 1), 0);  // past the end: ignored
    EXPECT_EQ(file.Tell(), 6);
    ASSERT_EQ(file.Seek(2, 0), 0);
    EXPECT_EQ(file.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "cd");
    ASSERT_EQ(file.Seek(-2, 2), 0);
    EXPECT_EQ(file.Read(buf, 10), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    ASSERT_EQ(file.Seek(-3, 1), 0);
    EXPECT_EQ(file.Tell(), 3);
    // Outside the window nothing is read, not even the next entry.
    ASSERT_EQ(file.Seek(7, 0), 0);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Read(buf, 10), 0u);

    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Size(), -1);
    EXPECT_EQ(file.GetArchivePath(), "");
    EXPECT_EQ(file.Read(buf, 1), 0u);
    EXPECT_EQ(file.Close(), -1);
}

TEST_F(PackFileTest, ReadWholeFileUsesTheEntrySize) {
    CPackWriter writer(EPackFormat::Pf2);
    writer.AddBytes("a", Pattern(5000, 1));
    writer.AddBytes("b", ToBytes("after"));
    ASSERT_FALSE(writer.Write("root.pfs"));
    CPackFile::SetGameArchivePath("root.pfs");
    CVelmoraPackFileFactory factory;
    Bytes out;
    ASSERT_FALSE(ReadWholeFile(factory, "a", out));
    EXPECT_EQ(out, Pattern(5000, 1));
    // The last argument is an upper bound on the size. The entry is one byte over it, so the call
    // fails and leaves the buffer empty.
    EXPECT_TRUE(ReadWholeFile(factory, "a", out, 4999));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(ReadWholeFile(factory, "missing", out));
    CFileFactory plain;
    // The plain factory opens files on disk only, so the entry is not found, but the archive
    // itself can be read as a file.
    EXPECT_TRUE(ReadWholeFile(plain, "a", out));
    ASSERT_FALSE(ReadWholeFile(plain, "root.pfs", out));
    EXPECT_EQ(out, ReadBytes("root.pfs"));
}

TEST_F(PackFileTest, PlainFileBasics) {
    WriteBytes("Data/Sub/File.TXT", ToBytes("content"));
    CFile file;
    // Case and separator may differ from what is on disk, and GetName keeps the spelling that was
    // asked for.
    ASSERT_FALSE(file.Open("data\\sub\\file.txt"));
    EXPECT_EQ(file.GetName(), "data\\sub\\file.txt");
    EXPECT_EQ(file.Size(), 7);
    EXPECT_EQ(ReadRest(file), "content");
    // A Shift_JIS name finds the file stored under its UTF-8 name.
    WriteBytes("\xe9\x9f\xb3.txt", ToBytes("sound"));
    ASSERT_FALSE(file.Open("\x89\xb9.txt"));
    EXPECT_EQ(ReadRest(file), "sound");
    EXPECT_TRUE(file.Open("Data"));  // a directory is not a file
    // The object still had the previous file open, so a failed Open also closes what was open
    // before.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Tell(), -1);
    auto clone = CVelmoraPackFile().Clone();
    ASSERT_TRUE(clone);
    EXPECT_TRUE(dynamic_cast<CVelmoraPackFile*>(clone.get()));
    EXPECT_FALSE(clone->IsOpen());
}

TEST_F(PackFileTest, HeaderSerialisesAsPathOffsetSize) {
    CArchive out;
    out.WriteObject(0, CPackFile::CHeader("p", 7, 9));
    // The 17 is the length of what follows it: a zero word, the path length 1, the byte 'p', the
    // offset 7 and the size 9, so 4 + 4 + 1 + 4 + 4.
    Bytes expected = {0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'p', 7, 0, 0, 0, 9, 0, 0, 0};
    Bytes bytes = out.Finish();
    EXPECT_EQ(bytes, expected);
    CArchive in(bytes);
    CPackFile::CHeader back;
    ASSERT_FALSE(in.ReadObject(0, back));
    EXPECT_EQ(back, CPackFile::CHeader("p", 7, 9));
}
