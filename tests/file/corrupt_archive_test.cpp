/*
 * Damages small archives of each pack format in one specific way and checks what the pack reader
 * makes of them. Every case builds a fresh three-entry archive in memory, alters it, writes it to
 * disk and registers it. Registration must report failure, yet entries read before the damage stay
 * in the registry and must still open and read at full length.
 */
#include <gtest/gtest.h>

#include <functional>

#include "file/pack_file.h"
#include "file/pack_writer.h"
#include "file_test_util.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The cases write and open bad.pfs by relative name, so they need the fixture's private current
// directory and its reset of the archive registry.
class CorruptArchiveTest : public CScratchDirTest {};

Bytes Build(EPackFormat format) {
    CPackWriter writer(format);
    writer.AddBytes("a", ToBytes("first"));
    writer.AddBytes("b", ToBytes("second"));
    writer.AddBytes("c", ToBytes("third"));
    Bytes out;
    writer.ToBytes(out);
    return out;
}

// Offsets inside a writer-made pf1/pf2 index with names "a", "b", "c": table
// count at 7, entry count at 11, first name length at 15.
constexpr size_t kEntryCount = 11;
// Behind this length come its 4 bytes and the one-letter name, so the nested location's length is
// at 15 + 4 + 1 = 20.
constexpr size_t kFirstNameLength = 15;

}  // namespace

TEST_F(CorruptArchiveTest, FailsCleanlyAndKeepsEntriesReadBefore) {
    struct Case {
        const char* what;
        EPackFormat format;
        std::function<void(Bytes&)> damage;
        // Entries still registered after the failure, counted from the first; reading stops at the
        // first bad one.
        size_t entriesKept;
    };
    // The pf0 cases use records of 268 bytes starting at byte 7, with the offset at 260 and the
    // size at 264 in each. A bad size in the second record (7 + 268 + 264 = 539) keeps one entry;
    // a bad offset in the first keeps none, though the later records are whole.
    const Case cases[] = {
        {"empty file", EPackFormat::Pf2, [](Bytes& b) { b.clear(); }, 0},
        {"signature only", EPackFormat::Pf2, [](Bytes& b) { b.resize(3); }, 0},
        {"short length field", EPackFormat::Pf2, [](Bytes& b) { b.resize(5); }, 0},
        {"unknown signature", EPackFormat::Pf2, [](Bytes& b) { b[2] = '4'; }, 0},
        {"index length past the file", EPackFormat::Pf2, [](Bytes& b) { Set32(b, 3, 0xFFFFFFF0u); }, 0},
        {"index cut short", EPackFormat::Pf2, [](Bytes& b) { b.resize(20); }, 0},
        {"object table count lies", EPackFormat::Pf1, [](Bytes& b) { Set32(b, 7, 0x40000000u); }, 0},
        {"entry count lies", EPackFormat::Pf2, [](Bytes& b) { Set32(b, kEntryCount, 0x7FFFFFFFu); }, 3},
        {"name runs past the index", EPackFormat::Pf1, [](Bytes& b) { Set32(b, kFirstNameLength, 0xFFFFu); }, 0},
        {"nested location length lies", EPackFormat::Pf2, [](Bytes& b) { Set32(b, kFirstNameLength + 5, 0xFFFFFFu); },
         0},
        {"last entry's data cut off", EPackFormat::Pf2, [](Bytes& b) { b.pop_back(); }, 2},
        {"pf1 last entry cut off", EPackFormat::Pf1,
         [](Bytes& b) {
             b.pop_back();
             b.pop_back();
         },
         2},
        {"pf3 index garbage", EPackFormat::Pf3,
         [](Bytes& b) {
             for (size_t i = 11; i < 40; ++i) b[i] ^= 0x5A;
         },
         0},
        {"pf0 count larger than the records", EPackFormat::Pf0, [](Bytes& b) { Set32(b, 3, 1000); }, 3},
        {"pf0 count huge", EPackFormat::Pf0, [](Bytes& b) { Set32(b, 3, 0xFFFFFFFFu); }, 3},
        {"pf0 record cut", EPackFormat::Pf0, [](Bytes& b) { b.resize(7 + 268 + 100); }, 0},
        {"pf0 size past the file", EPackFormat::Pf0, [](Bytes& b) { Set32(b, 7 + 268 + 264, 0x7FFFFFFFu); }, 1},
        {"pf0 offset past the file", EPackFormat::Pf0, [](Bytes& b) { Set32(b, 7 + 260, 0xFFFFFFF0u); }, 0},
        {"MZ base past the file", EPackFormat::Pf2,
         [](Bytes& b) {
             // The whole archive still follows this 64-byte host, but the base given at 0x1C
             // points past the end, so nothing may be found.
             Bytes host(0x40, 0);
             host[0] = 'M';
             host[1] = 'Z';
             Set32(host, 0x1C, 0x7FFFFFFFu);
             b.insert(b.begin(), host.begin(), host.end());
         },
         0},
        {"tail base past the file", EPackFormat::Pf2,
         [](Bytes& b) {
             // Spoiling the signature makes the start unrecognizable, which leaves the last four
             // bytes, little-endian 0x7FFFFFFF, as the base.
             b[0] = 'E';
             b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0x7F});
         },
         0},
        {"MZ too short for its header", EPackFormat::Pf2,
         [](Bytes& b) {
             // Five bytes end well before the field at 0x1C.
             b = {'M', 'Z', 0, 0, 0};
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses the name bad.pfs, so entries cached from the previous one would
        // otherwise answer for it.
        CPackFile::ClearCache();
        Bytes bytes = Build(c.format);
        c.damage(bytes);
        WriteBytes("bad.pfs", bytes);
        CVelmoraPackFile file;
        EXPECT_TRUE(file.AddArchive("bad.pfs"));
        const CPackFile::EntryMap* entries = CPackFile::FindArchive("bad.pfs");
        // A null result counts as no entries, so an archive that was not registered and one
        // registered empty both satisfy a count of 0.
        EXPECT_EQ(entries ? entries->size() : 0u, c.entriesKept);
        // What was kept is readable and stays within the file.
        CPackFile::SetGameArchivePath("bad.pfs");
        if (entries) {
            for (const auto& [name, header] : *entries) {
                ASSERT_FALSE(file.Open(name)) << name;
                EXPECT_EQ(ReadRest(file).size(), header.size);
            }
        }
        EXPECT_TRUE(file.Open("never-there"));
        CPackFile::SetGameArchivePath("");
    }
}
