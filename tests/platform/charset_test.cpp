#include <gtest/gtest.h>

#include "base/encoding.h"
#include "platform/charset.h"

using namespace velmora;

TEST(Charset, ShiftJisToUtf8AndBack) {
    const std::string sjis = "\x82\xA0\x8A\xBF";  // あ漢
    auto utf8 = platform::ConvertCharset(sjis, "CP932", "UTF-8");
    ASSERT_TRUE(utf8);
    EXPECT_EQ(*utf8, "\xE3\x81\x82\xE6\xBC\xA2");
    EXPECT_EQ(platform::ConvertCharset(*utf8, "UTF-8", "CP932").value(), sjis);
}

TEST(Charset, InvalidInputFailsButToUtf8KeepsTheRest) {
    EXPECT_FALSE(platform::ConvertCharset("a\x82", "CP932", "UTF-8"));
    EXPECT_EQ(platform::ToUtf8("ab", 0), "ab");
    EXPECT_EQ(platform::ToUtf8("\x82\xA0" "x\x82", 0), "\xE3\x81\x82x?");
}

TEST(Charset, Utf8Validity) {
    EXPECT_TRUE(platform::IsValidUtf8("plain"));
    EXPECT_TRUE(platform::IsValidUtf8("\xE3\x81\x82"));
    EXPECT_FALSE(platform::IsValidUtf8("\xE3\x81"));
    EXPECT_FALSE(platform::IsValidUtf8("\x82\xA0"));
}

TEST(Encoding, LeadBytes) {
    struct Case { uint8_t byte; int encoding; bool lead; int extra; };
    const Case cases[] = {
        {0x41, 0, false, 0}, {0x81, 0, true, 1}, {0x9F, 0, true, 1}, {0xA0, 0, false, 0},
        {0xE0, 0, true, 1},  {0xFC, 0, true, 1}, {0xFD, 0, false, 0}, {0x8E, 1, true, 1},
        {0xA1, 1, true, 1},  {0xF5, 1, false, 0}, {0xC3, 2, true, 1}, {0xE3, 2, true, 2},
        {0xF0, 2, true, 3},  {0x80, 2, false, 0}, {0x5B, 2, false, 0},
    };
    for (const auto& c : cases) {
        int extra = -1;
        EXPECT_EQ(IsLeadByte(c.byte, c.encoding, extra), c.lead) << int(c.byte) << " enc " << c.encoding;
        EXPECT_EQ(extra, c.extra) << int(c.byte) << " enc " << c.encoding;
    }
}
