/*
 * Checks the save format down to single bytes: an eight-byte header in front of an archive, the
 * mapping of a save name to a path, and the layout of tween and icon data inside an archive. The
 * read, write and parse calls return true for failure, so success is checked with ASSERT_FALSE.
 * The layout tests compare against bytes written out by hand, so a change made to writer and
 * reader alike still shows up. Tests that resolve a path keep a CTempSaveDir alive first, because
 * it sets the directory that names resolve against.
 */
#include "save/save_file.h"

#include <gtest/gtest.h>

#include "save/icon_info.h"
#include "save/tween_info_serializer.h"
#include "save_test_util.h"

namespace velmora {
namespace {

using test::Bytes;

// The version is stored low byte first: 1000 is 0x03E8 and gives E8 03 00 00. The top byte needs
// no mask because the type is unsigned.
std::vector<uint8_t> Header(char kind, uint32_t version) {
    return Bytes({'B', 'O', 'W', kind, int(version & 0xFF), int((version >> 8) & 0xFF), int((version >> 16) & 0xFF),
                  int(version >> 24)});
}

TEST(SaveFile, HeaderBytes) {
    std::vector<uint8_t> archive = {1, 2, 3};
    EXPECT_EQ(EncodeSaveFile(SAVE_KIND_GAME, archive), Bytes({'B', 'O', 'W', 'S', 0xE8, 0x03, 0, 0, 1, 2, 3}));
}

struct HeaderCase {
    const char* title;
    std::vector<uint8_t> bytes;
    // Holds the expected return value of ParseSaveFile itself, so true means the header is
    // rejected.
    bool fails;
};

class SaveFileHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SaveFileHeader, AcceptsOnlyOwnVersions) {
    const HeaderCase& c = GetParam();
    CSaveFileView view;
    EXPECT_EQ(ParseSaveFile(c.bytes, view), c.fails) << c.title;
    // The view must cover exactly what follows the header: case "1000" has 12 bytes and leaves 4,
    // while "1099" is a bare header and leaves an empty archive, which is still accepted.
    if (!c.fails) {
        EXPECT_EQ(view.archive.size(), c.bytes.size() - kSaveHeaderSize) << c.title;
    }
}

std::vector<uint8_t> With(std::vector<uint8_t> a, std::initializer_list<int> tail) {
    for (int v : tail) a.push_back(static_cast<uint8_t>(v));
    return a;
}

// The accepted versions run from 1000 to 1099, and 999 and 1100 probe both edges. 0xFFFFFC18 is
// -1000 when read as signed. Seven bytes is one short of a full header.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFileHeader,
    ::testing::Values(HeaderCase{"1000", With(Header('S', 1000), {0, 0, 0, 0}), false},
                      HeaderCase{"1005 from a newer engine", With(Header('S', 1005), {0, 0, 0, 0}), false},
                      HeaderCase{"1099", Header('G', 1099), false}, HeaderCase{"999", Header('S', 999), true},
                      HeaderCase{"1100", Header('S', 1100), true}, HeaderCase{"2000", Header('S', 2000), true},
                      HeaderCase{"negative", Header('S', 0xFFFFFC18u), true},
                      HeaderCase{"other signature", With(Bytes({'B', 'O', 'X', 'S', 0xE8, 3, 0, 0}), {}), true},
                      HeaderCase{"seven bytes", Bytes({'B', 'O', 'W', 'S', 0xE8, 3, 0}), true},
                      HeaderCase{"empty", {}, true}));

TEST(SaveFile, PathsStayInsideTheSaveDirectory) {
    test::CTempSaveDir dir;
    EXPECT_EQ(SaveFilePath("a.dat"), dir.Path() + "/a.dat");
    EXPECT_EQ(SaveFilePath("sub\\b.dat"), dir.Path() + "/sub/b.dat");
    // Two dots that merely begin a longer name are legal, so the check has to compare whole path
    // components.
    EXPECT_EQ(SaveFilePath("..x/c.dat"), dir.Path() + "/..x/c.dat");
    // Shift_JIS "表" ends in the byte of `\`: it stays one character.
    EXPECT_EQ(SaveFilePath("\x95\x5C.dat"), dir.Path() + "/\xE8\xA1\xA8.dat");
    // An empty result stands for a refused name. "sub\\..\\x" would end up inside the directory
    // and is refused all the same: a ".." component is not resolved first.
    for (const char* bad : {"", "/etc/passwd", "\\abs.dat", "../up.dat", "sub/../../up.dat", "sub\\..\\x", ".."})
        EXPECT_EQ(SaveFilePath(bad), "") << bad;
    EXPECT_TRUE(WriteSaveFile("../escape.dat", SAVE_KIND_GAME, {}));
}

TEST(SaveFile, WriteCreatesDirectoriesAndReadsBack) {
    test::CTempSaveDir dir;
    std::vector<uint8_t> archive = {0, 0, 0, 0};
    // Written with a backslash and read with a slash, both must reach the same file. The folder
    // "slot" does not exist before this call.
    ASSERT_FALSE(WriteSaveFile("slot\\1.dat", SAVE_KIND_GAME, archive));
    std::vector<uint8_t> bytes;
    ASSERT_FALSE(ReadSaveFile("slot/1.dat", bytes));
    EXPECT_EQ(bytes, EncodeSaveFile(SAVE_KIND_GAME, archive));
    EXPECT_TRUE(ReadSaveFile("missing.dat", bytes));
    EXPECT_TRUE(ReadSaveFile("slot", bytes)) << "a directory is no file";
}

TEST(SaveFile, TweenInfoFieldIds) {
    CTweenInfo info{2, true, 7, -3, 500, 40, true, 1, true};
    CArchive archive;
    archive.AddExtension(std::make_shared<CSaveData::CTweenInfoSerializer>());
    ASSERT_FALSE(archive.WriteAny(1, std::any(info)));
    // The refused write must leave no entry behind; the outer count checked below is still 1.
    EXPECT_TRUE(archive.WriteAny(2, std::any(5))) << "an int is no tween definition";
    std::vector<uint8_t> bytes = archive.Finish();

    // Outer: one entry, then the object's length and its nested archive.
    ASSERT_EQ(bytes.size(), 12u + 4 + 103);
    // An entry takes 8 bytes after the 4-byte count, so the object starts at 4 + 8 = 12 with its
    // length, and the nested archive at 16.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16),
              Bytes({1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 103, 0, 0, 0}));
    // Nested table in id order; the values lie in structure order.
    const uint8_t* nested = bytes.data() + 16;
    // Nine entries end at 4 + 9 * 8 = 76, where the first value lies (id 5). Integers take 4 bytes
    // and flags 1, so the next ones follow at 80, 81 and 85, up to the flag at 102 that makes 103
    // bytes.
    const int offsets[] = {102, 98, 85, 81, 76, 93, 89, 80, 97};
    EXPECT_EQ(nested[0], 9);
    for (int id = 1; id <= 9; ++id) {
        // Looking at one byte is enough here, since ids and offsets are all below 256.
        EXPECT_EQ(nested[4 + 8 * (id - 1)], id);
        EXPECT_EQ(nested[8 + 8 * (id - 1)], offsets[id - 1]) << "id " << id;
    }
    EXPECT_EQ(nested[76], 2);                                                                    // property
    EXPECT_EQ(nested[80], 1);                                                                    // entire
    EXPECT_EQ(std::vector<uint8_t>(nested + 85, nested + 89), Bytes({0xFD, 0xFF, 0xFF, 0xFF}));  // diff

    CArchive reader(bytes);
    reader.AddExtension(std::make_shared<CSaveData::CTweenInfoSerializer>());
    // The type already held by the any decides which extension reads the entry, so it has to hold
    // a CTweenInfo before the call.
    std::any back = CTweenInfo{};
    ASSERT_FALSE(reader.ReadAny(1, back));
    EXPECT_EQ(std::any_cast<CTweenInfo>(back), info);
    std::any other = std::string("x");
    EXPECT_TRUE(reader.ReadAny(1, other)) << "no extension reads a string";
}

TEST(SaveFile, TweenInfoMissingIdsKeepDefaults) {
    // An object holding only id 5 (property 3).
    std::vector<uint8_t> bytes = Bytes({1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 4 + 8 + 4, 0, 0, 0,  //
                                        1, 0, 0, 0, 5, 0, 0, 0, 12, 0, 0, 0, 3,         0, 0, 0});
    // Offsets inside an object count from its own nested archive: 12 there means byte 16 + 12 = 28
    // of the whole, where the 3 lies.
    CArchive reader(bytes);
    reader.AddExtension(std::make_shared<CSaveData::CTweenInfoSerializer>());
    std::any value = CTweenInfo{};
    ASSERT_FALSE(reader.ReadAny(1, value));
    CTweenInfo expected;
    expected.property = 3;
    EXPECT_EQ(std::any_cast<CTweenInfo>(value), expected);
}

TEST(SaveFile, IconInfoBytes) {
    CIconInfo icon;
    icon.number = 7;
    icon.name = "ab";
    CArchive archive;
    icon.Save(archive);
    // Two entries end at 4 + 2 * 8 = 20, the offset of the number. The name follows at 24 as a
    // 4-byte length and its characters, without a terminator.
    EXPECT_EQ(archive.Finish(), Bytes({2, 0, 0, 0, 1, 0, 0, 0, 20,  0,  0, 0, 2, 0, 0, 0, 24, 0, 0, 0,  //
                                       7, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));
}

}  // namespace
}  // namespace velmora
