/*
 * Pins charset conversion and the byte classification beneath it. The strict converter gives
 * nothing for input it cannot fully decode, while the lenient one and ToUtf8 carry on past bad
 * bytes. The Encoding tests check how a character's first byte fixes its length and how that
 * length is cut when the text ends early.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

#include "base/encoding.h"

using namespace velmora;

TEST(Charset, ShiftJisToUtf8AndBack) {
    const std::string sjis = "\x82\xA0\x8A\xBF";  // あ漢
    auto utf8 = platform::ConvertCharset(sjis, "CP932", "UTF-8");
    ASSERT_TRUE(utf8);
    EXPECT_EQ(*utf8, "\xE3\x81\x82\xE6\xBC\xA2");
    EXPECT_EQ(platform::ConvertCharset(*utf8, "UTF-8", "CP932").value(), sjis);
}

TEST(Charset, InvalidInputFailsButToUtf8KeepsTheRest) {
    // 0x82 opens a two-byte character and nothing follows it, so the whole conversion fails, with
    // no partial "a".
    EXPECT_FALSE(platform::ConvertCharset("a\x82", "CP932", "UTF-8"));
    EXPECT_EQ(platform::ToUtf8("ab", 0), "ab");
    // 82 A0 becomes E3 81 82, "x" is copied, and the lone lead byte at the end turns into one "?".
    EXPECT_EQ(platform::ToUtf8("\x82\xA0"
                               "x\x82",
                               0),
              "\xE3\x81\x82x?");
}

TEST(Charset, LenientConversionMarksEachBadCharacter) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        std::string result;
    };
    // Literals are split where the next letter is a hex digit: "\x80b" would be read as one long
    // escape. In ISO-2022-JP, ESC $ B starts two-byte mode and ESC ( B ends it; FF FF between them
    // yields nothing, not "?".
    const Case cases[] = {
        {"\x82\xA0\x8A\xBF", "CP932", "UTF-8", "\xE3\x81\x82\xE6\xBC\xA2"},
        // A lead byte takes the byte after it, so a bad pair is one "?".
        {"a\x82 b", "CP932", "UTF-8", "a?b"},
        {"a\x80"
         "b",
         "CP932", "UTF-8", "a?b"},
        {"\xA4\xA2\xFF"
         "z",
         "EUC-JP", "UTF-8", "\xE3\x81\x82?z"},
        {"\xA4", "EUC-JP", "UTF-8", "?"},
        // A four-byte character with no Shift_JIS form is one "?".
        {"\xE3\x81\x82\xF0\x9F\x98\x80"
         "a",
         "UTF-8", "CP932", "\x82\xA0?a"},
        {"\x1B$B$\"\x1B(B", "ISO-2022-JP", "UTF-8", "\xE3\x81\x82"},
        {"\x1B$B\xFF\xFF\x1B(B", "ISO-2022-JP", "UTF-8", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ConvertCharsetLenient(c.text, c.from, c.to), c.result) << c.text << " from " << c.from;
    }
}

TEST(Charset, Utf8Validity) {
    EXPECT_TRUE(platform::IsValidUtf8("plain"));
    EXPECT_TRUE(platform::IsValidUtf8("\xE3\x81\x82"));
    EXPECT_FALSE(platform::IsValidUtf8("\xE3\x81"));
    EXPECT_FALSE(platform::IsValidUtf8("\x82\xA0"));
}

TEST(Encoding, LeadBytes) {
    struct Case {
        uint8_t byte;
        int encoding;
        bool lead;
        int extra;
    };
    const Case cases[] = {
        {0x41, 0, false, 0}, {0x81, 0, true, 1},  {0x9F, 0, true, 1}, {0xA0, 0, false, 0}, {0xE0, 0, true, 1},
        {0xFC, 0, true, 1},  {0xFD, 0, false, 0}, {0x8E, 1, true, 1}, {0xA1, 1, true, 1},  {0xF5, 1, false, 0},
        {0xC3, 2, true, 1},  {0xE3, 2, true, 2},  {0xF0, 2, true, 3}, {0x80, 2, false, 0}, {0x5B, 2, false, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 because a byte that is no lead must still set extra to 0.
        int extra = -1;
        EXPECT_EQ(IsLeadByte(c.byte, c.encoding, extra), c.lead) << int(c.byte) << " enc " << c.encoding;
        EXPECT_EQ(extra, c.extra) << int(c.byte) << " enc " << c.encoding;
    }
}

TEST(Encoding, CharLengthTakesTheWholeCharacter) {
    struct Case {
        std::string_view text;
        int encoding;
        size_t length;
    };
    // The length never runs past the text: E3 announces three bytes, but with two present the
    // answer is 2. A stray byte counts as 1, so a loop stepping by the result moves on.
    const Case cases[] = {
        {"ab", ENCODING_SJIS, 1},
        {"\x82\xA0x", ENCODING_SJIS, 2},
        {"\x82", ENCODING_SJIS, 1},
        {"\x8E\xB1", ENCODING_EUCJP, 2},
        {"\xA4", ENCODING_EUCJP, 1},
        {"\xE3\x81\x82x", ENCODING_UTF8, 3},
        {"\xE3\x81", ENCODING_UTF8, 2},
        {"\x80"
         "a",
         ENCODING_UTF8, 1},
        {"\x82\xA0", ENCODING_UTF8, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CharLength(c.text, c.encoding), c.length) << c.text << " enc " << c.encoding;
}
