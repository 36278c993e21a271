/*
 * Checks the text helpers of the script layer (splitting, joining, URL and Base64 coding, numeric
 * character references and time formatting) against fixed inputs and exact expected bytes. The
 * tests share no state, and the table loops stream the input into the failure message to show
 * which row broke.
 */
#include "script/text_functions.h"

#include <gtest/gtest.h>

#include "base/encoding.h"

namespace velmora {
namespace {

TEST(Explode, Splits) {
    struct Case {
        std::string text, delimiter, escapes;
        int encoding;
        std::vector<std::string> pieces;
    };
    // An escape is dropped and shields the comma after it, but not a newline: backslash, newline
    // still splits. Empty text gives one empty piece rather than none. 0x83 0x5C is a single
    // Shift_JIS character whose second byte equals a backslash, so a plain byte scan would take it
    // for an escape.
    const Case cases[] = {
        {"a,b\\,c,,d", ",", "\\", ENCODING_SJIS, {"a", "b,c", "", "d"}},
        {"", ",", "\\", ENCODING_SJIS, {""}},
        {"a,", ",", "\\", ENCODING_SJIS, {"a", ""}},
        {"a::b:c", "::", "\\", ENCODING_SJIS, {"a", "b:c"}},
        {"a\\\nb", "\n", "\\", ENCODING_SJIS, {"a", "b"}},
        {"a|,b#,c", ",", "|#", ENCODING_SJIS, {"a,b,c"}},
        {"\x83\x5C,x", ",", "\\", ENCODING_SJIS, {"\x83\x5C", "x"}},
        {"\x83,x", ",", "\\", ENCODING_SJIS, {"\x83,x"}},  // the trail byte goes with its lead
        {"あ,b", ",", "\\", ENCODING_UTF8, {"あ", "b"}},
        {"trailing\\", ",", "\\", ENCODING_SJIS, {"trailing"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Explode(c.text, c.delimiter, c.escapes, c.encoding), c.pieces) << c.text;
}

TEST(Implode, Joins) {
    // Joining adds no escapes, and an empty piece shows up as two delimiters in a row.
    EXPECT_EQ(Implode({"a", "b,c", "", "d"}, ";"), "a;b,c;;d");
    EXPECT_EQ(Implode({}, ";"), "");
    EXPECT_EQ(Implode({"x"}, ";"), "x");
}

TEST(Url, EncodeAndDecode) {
    EXPECT_EQ(UrlEncode(" "), "%20");
    EXPECT_EQ(UrlEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(UrlEncode("あ+/"), "%E3%81%82%2B%2F");
    EXPECT_EQ(UrlDecode("+"), " ");
    EXPECT_EQ(UrlDecode("%41%e3%81%82x"), "Aあx");
    EXPECT_EQ(UrlDecode("%4"), "%4");
    EXPECT_EQ(UrlDecode("%zz%"), "%zz%");
    // The explicit length of 4 keeps the leading NUL, which would otherwise end the string at
    // once.
    EXPECT_EQ(UrlDecode(UrlEncode(std::string("\0\xff q", 4))), std::string("\0\xff q", 4));
}

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << in;
    // 0xFB 0xFF splits into the six-bit values 62, 63 and 60, reaching the symbols + and / that
    // the text vectors above miss.
    EXPECT_EQ(Base64Encode(std::string("\xfb\xff", 2)), "+/8=");
}

TEST(CharacterReference, DecimalHexAndTruncation) {
    const std::pair<const char*, const char*> cases[] = {
        {"&#12354;&#x3042;&#X3042;x", "あああx"},
        {"&#65;", "A"},  // no character after the number: nothing more is read
        {"&#65", "A"},
        {"a&#;b&#xg;", "a&#;b&#xg;"},
        {"&#x1F600;", "\xEF\x98\x80"},  // 16 bits kept: U+F600
        {"&#xD800;", "\xEF\xBF\xBD"},   // a lone surrogate
        {"&amp;", "&amp;"},
        {"&#169 x", "\xC2\xA9x"},  // the character after the number is skipped whatever it is
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CharacterReferenceToUtf8(in), out) << in;
}

TEST(FormatTime, Placeholders) {
    // Month, day and times are single digits so that padded and plain placeholders differ: MM
    // gives 04, M gives 4.
    const CDateTime t{2013, 4, 5, 9, 7, 3};
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy/MM/dd hh:mm:ss", "2013/04/05 09:07:03"},
        {"yy-M-d", "13-4-5"},
        {"h:m:s", "9:7:3"},
        {"yyyy yy", "2013 yy"},
        {"MM M", "04 M"},
        {"", ""},
    };
    for (const auto& [format, out] : cases) EXPECT_EQ(FormatTime(format, t), out) << format;
}

}  // namespace
}  // namespace velmora
