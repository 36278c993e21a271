// The dialog's size for its message.
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Checks client sizes against a table: width is 20 plus 10 per character of the longest line, at
// least 240, so 30 characters give 320, but a text field keeps 240; height is 60 plus 20 per line,
// a trailing newline adding one.
TEST(DialogSize, TwentyTwoCharactersOrTheLongestLineByTheLines) {
    struct SCase {
        std::string message;
        bool textField;
        int width, height;
    };
    for (const SCase& c :
         {SCase{"Who", true, 240, 80}, SCase{"", false, 240, 80},
          SCase{"one\n" + std::string(30, 'x') + "\nthree", false, 320, 120},
          SCase{std::string(30, 'x') + "\n", true, 240, 100}, SCase{std::string(40, 'x'), false, 420, 80}}) {
        int w = 0, h = 0;
        DialogClientSize(c.message, c.textField, w, h);
        EXPECT_EQ(w, c.width) << c.message;
        EXPECT_EQ(h, c.height) << c.message;
    }
}

}  // namespace
}  // namespace velmora
