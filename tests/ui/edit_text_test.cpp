// The edit box's text: typing through the input method into the script's
// encoding, the editing keys, the bounds.
#include "ui/edit_text.h"

#include <gtest/gtest.h>

#include "base/encoding.h"

namespace velmora {
namespace {

// "あいう" in UTF-8 and in Shift_JIS.
const std::string kAiuUtf8 = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";
// Two bytes for each kana here against three in UTF-8, so mixing up bytes and characters gives a
// wrong count.
const std::string kAiuSjis = "\x82\xA0\x82\xA2\x82\xA4";

// Insert takes UTF-8 whatever the box's encoding and returns how many pieces it dropped: one for
// each character without a form in the encoding, each control character and each malformed byte.
// The stray FF and the unfinished E3 81 make 3.
TEST(EditText, TypedTextGoesIntoTheScriptsEncodingRefusingWhatItCannotHold) {
    struct SCase {
        int encoding;
        std::string typed;
        std::string text;
        size_t refused;
        const char* what;
    };
    for (const SCase& c : {
             SCase{ENCODING_SJIS, "ab" + kAiuUtf8, "ab" + kAiuSjis, 0, "kana to Shift_JIS"},
             // U+00E9 and U+1F600 have no Shift_JIS form; the rest stays.
             SCase{ENCODING_SJIS,
                   "a\xC3\xA9"
                   "b\xF0\x9F\x98\x80"
                   "c",
                   "abc", 2, "characters out of Shift_JIS"},
             SCase{ENCODING_UTF8, "a\xC3\xA9\xF0\x9F\x98\x80", "a\xC3\xA9\xF0\x9F\x98\x80", 0, "UTF-8 keeps all"},
             SCase{ENCODING_UTF8,
                   "a\xFF"
                   "b\xE3\x81",
                   "ab", 3, "malformed bytes"},
             SCase{ENCODING_UTF8, "a\nb\tc\x7F", "abc", 3, "control characters"},
             SCase{ENCODING_EUCJP, kAiuUtf8, "\xA4\xA2\xA4\xA4\xA4\xA6", 0, "kana to EUC-JP"},
         }) {
        CEditText edit(c.encoding);
        EXPECT_EQ(edit.Insert(c.typed), c.refused) << c.what;
        EXPECT_EQ(edit.Text(), c.text) << c.what;
        // Caret and Length must agree in characters, dropped input moving neither.
        EXPECT_EQ(edit.Caret(), edit.Length()) << c.what;
    }
}

TEST(EditText, BoundedByCharactersOrBytes) {
    CEditText three(ENCODING_SJIS, 3);
    // The limit counts characters, not bytes: "ab" and one kana fill it with four bytes, and the
    // other two kana are refused.
    EXPECT_EQ(three.Insert("ab" + kAiuUtf8), 2u);
    EXPECT_EQ(three.Text(), "ab\x82\xA0");

    CEditText bytes(ENCODING_UTF8);
    const std::string big(CEditText::kMaxBytes - 1, 'x');
    EXPECT_EQ(bytes.Insert(big), 0u);
    // One byte is left, so the two-byte character is refused, yet the "y" after it still goes in
    // and fills the box.
    EXPECT_EQ(bytes.Insert("\xC3\xA9y"), 1u) << "a two-byte character does not fit one byte";
    EXPECT_EQ(bytes.Text().size(), CEditText::kMaxBytes);
    EXPECT_EQ(bytes.Insert("z"), 1u);
    bytes.Backspace();
    EXPECT_EQ(bytes.Insert("z"), 0u) << "room again after a deletion";

    CEditText set(ENCODING_SJIS, 2);
    set.SetText(kAiuSjis);
    EXPECT_EQ(set.Text(), "\x82\xA0\x82\xA2") << "the default text is bounded too";
}

TEST(EditText, EditingKeys) {
    CEditText edit(ENCODING_SJIS);
    edit.SetText("abcde");
    EXPECT_EQ(edit.Caret(), 5u);
    // The caret goes from 5 to 3, so Backspace takes the "c" before it and Delete then takes the
    // "d" after it.
    edit.MoveCaret(-2, false);
    edit.Backspace();
    EXPECT_EQ(edit.Text(), "abde");
    edit.Delete();
    EXPECT_EQ(edit.Text(), "abe");
    edit.Home(false);
    edit.MoveCaret(1, true);
    edit.MoveCaret(1, true);
    EXPECT_EQ(edit.SelectedUtf8(), "ab");
    EXPECT_EQ(edit.Insert(kAiuUtf8), 0u) << "typing replaces the selection";
    EXPECT_EQ(edit.Text(), kAiuSjis + "e");
    edit.MoveCaret(-2, true);
    // The caret stood at 3, behind the kana, so two steps back select the last two; substr(3)
    // skips the first one's three bytes.
    EXPECT_EQ(edit.SelectedUtf8(), kAiuUtf8.substr(3));
    edit.MoveCaret(1, false);
    EXPECT_FALSE(edit.HasSelection()) << "an arrow collapses the selection";
    // The caret lands on the selection's right end, 3, not one step on from where it stood at 1.
    EXPECT_EQ(edit.Caret(), 3u);
    edit.SelectAll();
    EXPECT_EQ(edit.SelectedUtf8(), kAiuUtf8 + "e");
    edit.Delete();
    EXPECT_EQ(edit.Text(), "");
    edit.Backspace();
    edit.MoveCaret(-5, false);
    edit.MoveCaret(5, false);
    EXPECT_EQ(edit.Caret(), 0u) << "nothing to move over";
}

}  // namespace
}  // namespace velmora
