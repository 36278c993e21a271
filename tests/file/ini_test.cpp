/*
 * Covers the ini parser, the splitting of file names and the creation of files with their
 * directories. Parser cases feed text straight to CIni::Parse and look keys up again; the file
 * cases run in a scratch directory, where Load must find a file on disk as well as inside the game
 * archive. Load and CreateFileForWriting return true on failure.
 */
#include "file/ini.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "file/create_file.h"
#include "file/file_name.h"
#include "file/pack_writer.h"
#include "file_test_util.h"

using namespace velmora;
using namespace velmora::test;

namespace {

struct Expect {
    const char* section;
    const char* key;
    const char* value;  // null: the key must be absent
};

}  // namespace

TEST(Ini, ParsesTheStateMachine) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, so the case with a zero byte can carry text behind
        // it; its explicit length 8 counts the zero and the newline.
        std::string text;
        // The cases use 0 for Shift_JIS text and 2 for UTF-8.
        int encoding;
        std::vector<Expect> expect;
    };
    const std::vector<Case> cases = {
        {"entry before any section", "a=1\n", 0, {{"", "a", "1"}}},
        {"trimmed key and value, CRLF", "[s]\r\n  k \t= v  \r\n", 0, {{"s", "k", "v"}}},
        {"semicolon inside a value stays", "[s]\nk=v;more text\n", 0, {{"s", "k", "v;more text"}}},
        {"comment line", "; k=x\nk=v", 0, {{"", "k", "v"}, {"", "; k", nullptr}}},
        {"last line without newline", "[s]\nk=v", 0, {{"s", "k", "v"}}},
        {"later key replaces earlier", "k=a\nk=b\n", 0, {{"", "k", "b"}}},
        {"repeated section replaces the earlier map",
         "[s]\nk=1\n[s]\nj=2\n",
         0,
         {{"s", "k", nullptr}, {"s", "j", "2"}}},
        {"escape in a key", "k\\=x=v\n", 0, {{"", "k=x", "v"}}},
        {"escape in a section name", "[a\\]b]\nk=v\n", 0, {{"a]b", "k", "v"}}},
        {"equals sign inside a value", "k=a=b\n", 0, {{"", "k", "a=b"}}},
        {"line without equals is dropped", "junk\nk=v\n", 0, {{"", "k", "v"}, {"", "junk", nullptr}}},
        {"empty value", "k=\n", 0, {{"", "k", ""}}},
        {"zero byte ends the text", std::string("k=v\0x=y\n", 8), 0, {{"", "k", "v"}, {"", "x", nullptr}}},
        // 0x95 0x5C is one Shift_JIS character whose second byte is `\`.
        {"Shift_JIS trail byte is no escape", "[s]\nk\x95\x5c=v\n", 0, {{"s", "k\x95\x5c", "v"}}},
        {"UTF-8 key at line start", "\xe9\x9f\xb3=1\n", 2, {{"", "\xe9\x9f\xb3", "1"}}},
        {"lead byte cut off by the end stays in the value", "k=v\x95", 0, {{"", "k", "v\x95"}}},
        {"escaped lead byte cut off by the end stays in the key", "k\\\x95", 0, {{"", "k\x95", ""}}},
        {"carriage returns dropped inside a value", "k=a\rb\n", 0, {{"", "k", "ab"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CIni ini;
        // Must come before Parse, which needs the encoding to tell a backslash from the second
        // byte of a two-byte character.
        ini.SetEncoding(c.encoding);
        ini.Parse(std::string_view(c.text));
        for (const auto& e : c.expect) {
            const CIni::Section* section = ini.GetSection(e.section);
            // Presence is looked up in the section itself, because GetString gives "" both for a
            // missing key and for an empty value.
            bool present = section && section->count(e.key);
            EXPECT_EQ(present, e.value != nullptr) << e.key;
            if (e.value) {
                EXPECT_EQ(ini.GetString(e.section, e.key), e.value);
            }
        }
    }
}

TEST(Ini, TypedLookups) {
    CIni ini;
    ini.Parse(
        std::string_view("[w]\nn=12abc\nneg=-5\ntext=abc\nempty=\nzero=0\ntwo=2\n"
                         "[limits]\nplus=+8\nbig=99999999999\nsmall=-99999999999\n"));
    // Parsing stops at the first character that is no digit, so "12abc" gives 12.
    EXPECT_EQ(ini.GetInt("w", "n", 7), 12);
    EXPECT_EQ(ini.GetInt("w", "neg", 7), -5);
    EXPECT_EQ(ini.GetInt("limits", "plus", 7), 8);
    // Values beyond int saturate.
    EXPECT_EQ(ini.GetInt("limits", "big"), INT_MAX);
    EXPECT_EQ(ini.GetInt("limits", "small"), INT_MIN);
    // The default stands in only for a missing or empty value. Text without a leading number is a
    // value, and it reads as 0, not 7.
    EXPECT_EQ(ini.GetInt("w", "text", 7), 0);
    EXPECT_EQ(ini.GetInt("w", "empty", 7), 7);
    EXPECT_EQ(ini.GetInt("w", "missing", 7), 7);
    EXPECT_EQ(ini.GetInt("w", "missing"), 0);
    EXPECT_FALSE(ini.GetBool("w", "zero", true));
    EXPECT_TRUE(ini.GetBool("w", "two"));
    // An empty value takes the default for bools too, while the "0" above overrides a default of
    // true.
    EXPECT_TRUE(ini.GetBool("w", "empty", true));
    EXPECT_FALSE(ini.GetBool("w", "missing"));
    EXPECT_EQ(ini.GetString("w", "missing"), "");
    EXPECT_EQ(ini.GetString("w", "missing", "d"), "d");
    EXPECT_EQ(ini.GetString("w", "text", "d"), "abc");
    EXPECT_EQ(ini.GetString("nosection", "n"), "");
    // n, neg, text, empty, zero and two: the empty value counts as an entry, and the lookups of
    // missing keys have added none.
    EXPECT_EQ(ini.GetSection("w")->size(), 6u);
}

class IniFileTest : public CScratchDirTest {};

TEST_F(IniFileTest, LoadsFromDiskAndFromArchives) {
    WriteBytes("system.ini", ToBytes("[WINDOWS]\nWIDTH=800\n"));
    CIni ini;
    ASSERT_FALSE(ini.Load("system.ini"));
    EXPECT_EQ(ini.GetName(), "system.ini");
    EXPECT_EQ(ini.GetInt("WINDOWS", "WIDTH"), 800);

    CPackWriter writer(EPackFormat::Pf3);
    writer.AddBytes("font/a.ini", ToBytes("[f]\nsize=24\n"));
    ASSERT_FALSE(writer.Write("root.pfs"));
    CPackFile::SetGameArchivePath("root.pfs");
    CIni font;
    // No such file exists on disk, so it has to come from the archive, where it was stored with a
    // forward slash; either separator must match.
    ASSERT_FALSE(font.Load("font\\a.ini"));
    EXPECT_EQ(font.GetInt("f", "size"), 24);
    EXPECT_TRUE(font.Load("none.ini"));
}

// Only the last extension is cut ("c.tar.gz" gives "c.tar"), and a dot in a directory name starts
// none. The directory of "\root" is empty in both forms, so its leading separator is lost there.
TEST(FileName, Parts) {
    struct Case {
        const char* path;
        const char* directory;
        const char* withSeparator;
        const char* title;
        const char* withoutExtension;
    } cases[] = {
        {"a\\b\\c.png", "a\\b", "a\\b\\", "c", "a\\b\\c"},
        {"c.tar.gz", "", "", "c.tar", "c.tar"},
        {"dir.v2\\file", "dir.v2", "dir.v2\\", "file", "dir.v2\\file"},
        {"", "", "", "", ""},
        {"\\root", "", "", "root", "root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CFileName name(c.path);
        EXPECT_EQ(name.GetPath(), c.path);
        EXPECT_EQ(name.GetDirectory(), c.directory);
        EXPECT_EQ(name.GetDirectoryWithSeparator(), c.withSeparator);
        EXPECT_EQ(name.GetTitle(), c.title);
        EXPECT_EQ(name.GetPathWithoutExtension(), c.withoutExtension);
    }
}

class CreateFileTest : public CScratchDirTest {};

TEST_F(CreateFileTest, MakesMissingDirectories) {
    std::FILE* out = nullptr;
    // The path mixes both separators and none of its three directories exists yet. Reading the
    // file back with forward slashes shows that each separator made a real directory level.
    ASSERT_FALSE(CreateFileForWriting("save\\deep/dir\\f.dat", out));
    ASSERT_NE(out, nullptr);
    std::fputs("data", out);
    std::fclose(out);
    EXPECT_EQ(ReadBytes("save/deep/dir/f.dat"), ToBytes("data"));
    // An existing directory is fine; a file in the way is not.
    ASSERT_FALSE(CreateFileForWriting("save/g.dat", out));
    // The caller owns the stream and closes it. The pointer is left dangling here, so the null
    // check at the end proves that a failed call resets it.
    std::fclose(out);
    EXPECT_TRUE(CreateFileForWriting("save/g.dat/h.dat", out));
    EXPECT_EQ(out, nullptr);
}
