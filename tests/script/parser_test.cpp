/*
 * Feeds short scripts to ParseScript and compares the blocks, labels and error texts it returns.
 * Show turns blocks into compact strings, so a table of sources and expected strings covers most
 * of the syntax. Separate tests take the cases that need a tag ini, errors, Shift_JIS bytes or
 * inserted text. The last two tests leave the parser aside and check how CScriptBlock reads
 * numbers and flags from its parameters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "file/ini.h"
#include "platform/file_system.h"
#include "script/velmora_parser.h"

namespace velmora {
namespace {

// One block as "name{key=value,...}:line"; "\v" is shown as "~".
std::string Show(const CScriptBlock& block) {
    auto visible = [](std::string_view view) {
        std::string s(view);
        // The parser puts \v in front of names it makes up itself, such as the jump target and the
        // goto, so they stand apart from names in the script. A printable character keeps the
        // expected strings readable.
        for (auto& c : s)
            if (c == '\v') c = '~';
        return s;
    };
    std::string text = visible(block.name) + "{";
    bool first = true;
    // Parameters come in byte order of their keys, not in the order of the source. "[lyc id=...
    // file=...]" is therefore shown with file first, and the positional key 10 stands between 1
    // and 2.
    for (const auto& [key, value] : block.params) {
        if (!first) text += ",";
        first = false;
        text += visible(key) + "=" + visible(value);
    }
    return text + "}:" + std::to_string(block.line);
}

std::vector<std::string> Show(const std::vector<CScriptBlock>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks) out.push_back(Show(b));
    return out;
}

// Builds the ini from text in memory, so a test can hand the parser its tag settings without a
// file on disk.
std::shared_ptr<const CIni> TagIni(std::string_view text) {
    auto ini = std::make_shared<CIni>();
    ini->Parse(text);
    return ini;
}

struct BlockCase {
    const char* title;
    // A std::string rather than a C string, because one case holds a zero byte in the middle and
    // gives its length of 5 explicitly.
    std::string source;
    // Expected blocks in the form Show writes. A block carries the line on which it ends: the tag
    // spread over four lines is shown with ":4", and text joined over an escaped newline with
    // ":2".
    std::vector<std::string> blocks;
};

class ParserBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ParserBlocks, ProducesBlocks) {
    const BlockCase& c = GetParam();
    // Without a tag ini, so line tags in the table can only be bare names such as cm.
    CParsedScript result = ParseScript(c.source, ENCODING_UTF8, nullptr);
    EXPECT_EQ(Show(result.blocks), c.blocks) << c.title;
    // A case in this table must parse without an error, even when a tag or quote is left open;
    // sources that do report one belong in ControlStructureErrors.
    EXPECT_TRUE(result.errors.empty()) << c.title << ": " << (result.errors.empty() ? "" : result.errors[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParserBlocks,
    ::testing::Values(
        BlockCase{"line comment keeps the space before it", "1abc ;note\n", {"print{data=1abc }:1"}},
        BlockCase{"double slash comment", "\\a//b\n", {"print{data=a}:1"}},
        BlockCase{"block comment inside text", "1/*x\ny*/2\n", {"print{data=12}:2"}},
        BlockCase{"tabs and carriage returns vanish", "1\t2\r\n", {"print{data=12}:1"}},
        BlockCase{"leading spaces dropped, trailing kept", "   x y  \n", {"print{data=x y  }:1"}},
        BlockCase{"escaped space keeps itself and what follows", "   \\ hello\n", {"print{data= hello}:1"}},
        BlockCase{"spaces only print nothing", "    \n", {}},
        BlockCase{"escaped newline joins lines", "1\\\n2\n", {"print{data=1\n2}:2"}},
        BlockCase{"escaped star and word at line head are text",
                  "\\*x\n\\word\n",
                  {"print{data=*x}:1", "print{data=word}:2"}},
        BlockCase{"click wait splits text", "1@2\n", {"print{data=1}:1", "@{}:1", "print{data=2}:1"}},
        BlockCase{"escaped click wait and bracket are text", "1\\@\\[2\n", {"print{data=1@[2}:1"}},
        BlockCase{"quoted and bare values", "[lyc id=\"bg\" file=a.png]", {"lyc{file=a.png,id=bg}:1"}},
        BlockCase{"positional parameters", "[t foo bar]", {"t{0=foo,1=bar}:1"}},
        BlockCase{"key without value", "[t key=]", {"t{key=}:1"}},
        BlockCase{"escapes inside keys and values", "[t a\\ b=c\\]d x\\=y]", {"t{0=x=y,a b=c]d}:1"}},
        BlockCase{"escape inside a tag name", "[t\\]x]", {"t]x{}:1"}},
        BlockCase{"escapes next to each other", "[t v=\\\\\\ \\\"q\\\"]", {"t{v=\\ \"q\"}:1"}},
        BlockCase{"eleven positional parameters",
                  "[t a b c d e f g h i j k]",
                  {"t{0=a,1=b,10=k,2=c,3=d,4=e,5=f,6=g,7=h,8=i,9=j}:1"}},
        BlockCase{"tag spanning lines", "[t\n a = 1\n b=\"x ]; y\"\n]", {"t{a=1,b=x ]; y}:4"}},
        BlockCase{"quoted value keeps newline and escapes", "[t v=\"a\n\\\"b\"]", {"t{v=a\n\"b}:2"}},
        BlockCase{"repeated key overwrites", "[t a=1 a=2]", {"t{a=2}:1"}},
        BlockCase{"empty tag is dropped", "[]1\n", {"print{data=1}:1"}},
        BlockCase{"unterminated tag is dropped", "1\n[t a=1 b", {"print{data=1}:1"}},
        BlockCase{"unterminated quote is dropped", "[t a=\"1]\n2\n", {}},
        BlockCase{"unterminated block comment runs to the end", "1/*[t]\n", {"print{data=1}:2"}},
        BlockCase{"embedded zero ends the script", std::string("1\0[t]", 5), {"print{data=1}:1"}},
        BlockCase{"line tag without arguments", "cm\n1\n", {"cm{}:1", "print{data=1}:2"}},
        BlockCase{"if elseif else",
                  "[if exp=a]\n1\n[elseif exp=b]\n2\n[else]\n3\n[/if]\n4\n",
                  {"if{~index=3,exp=a}:1", "print{data=1}:2", "~goto{~index=7}:0", "elseif{~index=6,exp=b}:3",
                   "print{data=2}:4", "~goto{~index=7}:0", "print{data=3}:6", "print{data=4}:8"}},
        BlockCase{"if without else jumps past /if",
                  "[if exp=a]1[/if]2",
                  {"if{~index=2,exp=a}:1", "print{data=1}:1", "print{data=2}:1"}},
        BlockCase{"nested if",
                  "[if exp=a][if exp=b]1[/if][/if]2",
                  {"if{~index=3,exp=a}:1", "if{~index=3,exp=b}:1", "print{data=1}:1", "print{data=2}:1"}},
        BlockCase{"loop",
                  "[loop exp=a]\n1\n[/loop]\n2\n",
                  {"loop{~index=3,exp=a}:1", "print{data=1}:2", "~goto{~index=0}:0", "print{data=2}:4"}},
        BlockCase{"lua block keeps its raw text",
                  "[lua]\nx = '[a]' -- ;@\n[/lua]\n1\n",
                  {"lua{script=\nx = '[a]' -- ;@\n}:3", "print{data=1}:4"}},
        BlockCase{"unterminated lua swallows the rest", "[lua a=1]\n[t]\n", {"lua{a=1}:3"}},
        BlockCase{"blank line insert",
                  "[&autoinsert target=blankline command=\"[cm]\"]\n\n\t\n;c\n1\n",
                  {"cm{}:2", "cm{}:3", "print{data=1}:5"}},
        BlockCase{"line head and line end inserts",
                  "[&autoinsert target=linehead command=\"[lh]\"]"
                  "[&autoinsert target=lineend command=\"[le]\"]\n1\n2[x]\n   \n",
                  {"lh{}:2", "print{data=1}:2", "le{}:2", "lh{}:3", "print{data=2}:3", "x{}:3", "lh{}:4", "le{}:4"}},
        BlockCase{"inserted tag with escapes and a positional parameter",
                  "[&autoinsert target=linehead command=\"[lh k=a\\\\b 1]\"]\n1\n",
                  {"lh{0=1,k=ab}:2", "print{data=1}:2"}},
        BlockCase{"second lineend insert replaces the first",
                  "[&autoinsert target=lineend command=\"[a]\"][&autoinsert target=lineend command=\"[b]\"]\n1\n",
                  {"print{data=1}:2", "b{}:2"}},
        BlockCase{"empty command switches an insert off",
                  "[&autoinsert target=lineend command=\"[a]\"][&autoinsert target=lineend]\n1\n",
                  {"print{data=1}:2"}},
        BlockCase{"end character inserts",
                  "[&scpsupport mode=add char=。 command=@]"
                  "[&scpsupport mode=addsp command=l][&scpsupport mode=add command=p]\n"
                  "あ。\nい\n",
                  {"print{data=あ。}:2", "@{}:2", "print{data=い}:3", "l{}:3", "p{}:3"}},
        BlockCase{"scpsupport init and bare clear",
                  "[&scpsupport mode=add command=l][&scpsupport mode=init]\n1\n"
                  "[&scpsupport mode=add command=l][&scpsupport]\n2\n",
                  {"print{data=1}:2", "print{data=2}:4"}},
        BlockCase{"linetag prefix: prefixed line tags, letters are text",
                  "[&linetag allow=1 prefix=#]\n#cm\n*lbl\nbg\n",
                  {"cm{}:2", "print{data=bg}:4"}},
        BlockCase{"linetag off", "[&linetag allow=0]\nbg\n", {"print{data=bg}:2"}},
        BlockCase{"linetag on again", "[&linetag allow=0][&linetag allow=1]\ncm\n", {"cm{}:2"}},
        BlockCase{"crlf lines", "cm\r\n1\r\n\r\n[t]\r\n", {"cm{}:1", "print{data=1}:2", "t{}:4"}}));

TEST(Parser, Labels) {
    CParsedScript r = ParseScript("*start\n1\n* two|x ,y\n2\n*start\n", ENCODING_UTF8, nullptr);
    // A label holds the number of blocks made before it. The second *start replaces the first
    // one's 0 with 2, which equals the block count and so means the end of the script. The name
    // drops the space after the star and stops before " ,y", but keeps the "|".
    EXPECT_EQ(r.labels, (std::map<std::string, int>{{"start", 2}, {"two|x", 1}}));
    EXPECT_EQ(r.blocks.size(), 2u);
}

TEST(Parser, LineTagsThroughTagIni) {
    auto ini = TagIni("[bg]\n0=file\n1=time\n");
    // The ini names the arguments by position, so "black,500" becomes file and time. An escaped
    // comma does not separate, which leaves "a,b" as a single value. Three values for two names
    // drop the whole line with an error, and a bare bg needs no names at all.
    CParsedScript r = ParseScript("1\nbg black,500\nbg a\\,b\r\nbg x,y,z\nbg\n", ENCODING_UTF8, ini);
    EXPECT_EQ(Show(r.blocks),
              (std::vector<std::string>{"print{data=1}:1", "bg{file=black,time=500}:2", "bg{file=a,b}:3", "bg{}:5"}));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0],
              "(4): スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
              "不足しているため、無視されます。");
}

TEST(Parser, TagIniFromTheGameFiles) {
    namespace fs = std::filesystem;
    // ParseScript without an ini argument finds tag.ini by itself, so this test needs a real
    // directory to run in.
    const fs::path dir = fs::temp_directory_path() / "velmora_parser_tag_ini";
    fs::create_directories(dir);
    std::ofstream(dir / "tag.ini") << "[bg]\r\n0=file\r\n";
    const std::string previous = platform::GetCurrentDir();
    ASSERT_FALSE(platform::SetCurrentDir(dir.string()));
    // Forgets earlier path lookups, so that tag.ini is searched for in the new directory. The same
    // is needed after the file is removed, or the second parse could still be answered from the
    // first.
    platform::ClearPathCache();
    CParsedScript with = ParseScript("bg black\n", ENCODING_SJIS);
    fs::remove(dir / "tag.ini");
    platform::ClearPathCache();
    CParsedScript without = ParseScript("bg black\n", ENCODING_SJIS);
    // The current directory belongs to the whole process; it is put back before the temporary
    // directory is deleted and before later tests run.
    platform::SetCurrentDir(previous);
    fs::remove_all(dir);
    EXPECT_EQ(Show(with.blocks), (std::vector<std::string>{"bg{file=black}:1"}));
    // The same line now has no names for its argument, so it yields an error in place of a block.
    EXPECT_TRUE(without.blocks.empty());
    EXPECT_EQ(without.errors.size(), 1u);
}

TEST(Parser, LineTagWithArgumentsNeedsTagIni) {
    // With no ini at all the argument cannot be given a name and the line is dropped, while the
    // bare bg still becomes a tag. The message differs from the one for an ini that lacks a
    // fitting entry.
    CParsedScript r = ParseScript("bg black\nbg\n", ENCODING_UTF8, nullptr);
    EXPECT_EQ(Show(r.blocks), (std::vector<std::string>{"bg{}:2"}));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0],
              "(1): スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。");
}

TEST(Parser, ControlStructureErrors) {
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"\n[elseif]", "(2): elseif に対応する if が見つかりません。"},
        {"[if][else][elseif][/if]", "(1): else の次に elseif がきています。"},
        {"[else]", "(1): else に対応する if が見つかりません。"},
        {"[if][else]\n[else][/if]", "(2): else の次に else がきています。"},
        {"[/if]", "(1): /if に対応する if が見つかりません。"},
        {"[/loop]", "(1): /loop に対応する loop が見つかりません。"},
        {"[&scpsupport char=a]", "(1): &scpsupport modeパラメータが不正です。"},
        {"[&scpsupport mode=x]", "(1): &scpsupport modeパラメータが不正です。"},
        {"[&foo a=1]", "(1): 未知のプリプロセッサ &foo が見つかりました。無視されます。"},
    };
    for (const Case& c : cases) {
        CParsedScript r = ParseScript(c.source, ENCODING_UTF8, nullptr);
        // Exactly one error also means that parsing goes on after the mistake and a following /if
        // still finds its if.
        ASSERT_EQ(r.errors.size(), 1u) << c.source;
        EXPECT_EQ(r.errors[0], c.error) << c.source;
    }
    // Dropped constructs make no blocks; open ones at the end are no error.
    CParsedScript r = ParseScript("[if][else][else][/if][loop][if]", ENCODING_UTF8, nullptr);
    // The first else puts a goto at position 1, so the if leads to 2, and /if points the goto to 2
    // as well. The second else leaves nothing behind. The loop and the last if are never closed,
    // so they have no target and are shown without "~index".
    EXPECT_EQ(Show(r.blocks), (std::vector<std::string>{"if{~index=2}:1", "~goto{~index=2}:0", "loop{}:1", "if{}:1"}));
}

TEST(Parser, ShiftJisTrailBytesAreText) {
    // ー (81 5B), ソ (83 5C), ァ (83 40): trail bytes '[', '\', '@'.
    const std::string text = "\x81\x5B\x83\x5C\x83\x40";
    // The same characters are tried as plain text and as a bare parameter value, since both scans
    // must step over a two-byte character as a whole. Otherwise the trail byte 5B would open a tag
    // and 40 would be a click wait.
    CParsedScript r = ParseScript(text + "\n[t v=" + text + "]\n", ENCODING_SJIS, nullptr);
    EXPECT_EQ(Show(r.blocks), (std::vector<std::string>{"print{data=" + text + "}:1", "t{v=" + text + "}:2"}));
    // Read as UTF-8 the same bytes split into syntax.
    CParsedScript utf8 = ParseScript("1" + text + "\n", ENCODING_UTF8, nullptr);
    // Only the difference is checked, because how the misread bytes fall apart does not matter
    // here.
    EXPECT_NE(Show(utf8.blocks), (std::vector<std::string>{"print{data=1" + text + "}:1"}));
}

TEST(Parser, ShiftJisEndCharacterAndComment) {
    // 。 is 81 42 in Shift_JIS; the comment after a character with trail ';'
    // (none exists) is not needed: only the whole last character is matched.
    const std::string maru = "\x81\x42";
    CParsedScript r = ParseScript("[&scpsupport mode=add char=" + maru + " command=@]\n\x82\xA0" + maru + "\n",
                                  ENCODING_SJIS, nullptr);
    // The text ends with the bytes 81 42, the character registered by the directive, so "@"
    // follows the print block on the same line.
    EXPECT_EQ(Show(r.blocks), (std::vector<std::string>{"print{data=\x82\xA0" + maru + "}:2", "@{}:2"}));
}

TEST(Parser, TruncatedCharacterAtEnd) {
    // 81 is a lead byte with nothing after it. It is kept as text by itself, and the scan must not
    // look for the missing trail byte beyond the end of the string.
    CParsedScript r = ParseScript("1\x81", ENCODING_SJIS, nullptr);
    EXPECT_EQ(Show(r.blocks), (std::vector<std::string>{"print{data=1\x81}:1"}));
    // Here the cut character stands inside an open tag, which is dropped like other unterminated
    // tags.
    r = ParseScript("[t a=\xE3", ENCODING_UTF8, nullptr);
    EXPECT_TRUE(r.blocks.empty());
}

TEST(Parser, InsertedTextDoesNotInsertAgainNorMoveLines) {
    // The inserted text ends a line with text, which would insert again, and
    // holds a newline, which must not shift the lines of the file.
    CParsedScript r = ParseScript("[&autoinsert target=lineend command=\"2\n\"]\n1\n3\n", ENCODING_UTF8, nullptr);
    EXPECT_EQ(Show(r.blocks),
              (std::vector<std::string>{"print{data=1}:3", "print{data=2}:3", "print{data=3}:4", "print{data=2}:4"}));
}

TEST(ScriptBlock, NumberAndFlagParameters) {
    CScriptBlock block("t", 1);
    block.params = {{"n", "12abc"}, {"x", "x"}, {"neg", " -3"}, {"zero", "0"}, {"empty", ""}};
    // Reading stops at the first character that is no digit, so "12abc" gives 12. A value that is
    // present but has no digits, "x" or empty, gives 0; the fallback 7 is used only when the key
    // is missing.
    const std::pair<const char*, int> numbers[] = {{"n", 12},   {"x", 0},     {"neg", -3},
                                                   {"zero", 0}, {"empty", 0}, {"gone", 7}};
    for (const auto& [key, want] : numbers) EXPECT_EQ(block.GetInt(key, 7), want) << key;
    // A present value counts as true unless it reads "0", so the empty value is true although
    // GetInt gives 0 for it.
    const std::pair<const char*, bool> flags[] = {{"n", true}, {"zero", false}, {"empty", true}, {"gone", false}};
    for (const auto& [key, want] : flags) EXPECT_EQ(block.GetBool(key, false), want) << key;
}

TEST(ScriptBlock, NumbersReadAsCReadsThem) {
    // What int(strtol(text, 10)) gives, the 64-bit saturation included.
    for (const char* text : {"0",
                             "42",
                             "+7",
                             "-7",
                             "\t\n\v\f\r 9",
                             "  -0012x",
                             "- 5",
                             "+-1",
                             "",
                             "x1",
                             "4294967296",
                             "4294967295",
                             "2147483648",
                             "-2147483649",
                             "9223372036854775807",
                             "9223372036854775808",
                             "-9223372036854775808",
                             "-9223372036854775809",
                             "99999999999999999999999",
                             "1e3"}) {
        // With a 64-bit long, strtol first saturates and the casts then keep the low 32 bits.
        // 4294967296 becomes 0 and 2147483648 becomes -2147483648. 9223372036854775808 is held at
        // the largest long, whose low bits are all ones, and gives -1.
        const int want = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(std::strtol(text, nullptr, 10))));
        EXPECT_EQ(CScriptBlock::ReadInt(text), want) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace velmora
