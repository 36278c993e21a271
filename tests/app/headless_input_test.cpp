/*
 * Feeds literal scripts to ParseHeadlessInput and compares the SInputEvent list it fills. A script
 * holds one event to a line: a frame number, a word for the kind, then that kind's arguments. The
 * function returns false on success and true on failure, when it leaves the list empty and names
 * the offending line in the error string. One test covers the ordering by frame, others the fields
 * that the kinds use and the text that is turned down.
 */
#include "app/headless_input.h"

#include <gtest/gtest.h>

#include "platform/gamepad_state.h"

namespace velmora {
namespace {

TEST(HeadlessInput, ParsesEveryKindInFrameOrder) {
    std::vector<SInputEvent> events;
    std::string error;
    // The lines are written for frames 10, 5, 7 and 8 and come out as 5, 7, 8 and 10. The comment
    // and the blank line yield no event, and a carriage return before the newline is ignored.
    ASSERT_FALSE(ParseHeadlessInput("# comment\n\n10 up 13\n5 down 13\r\n7 move 12 -3\n8 wheel down\n", events, error));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 5);
    EXPECT_EQ(events[0].kind, SInputEvent::DOWN);
    EXPECT_EQ(events[0].key, 13);
    EXPECT_EQ(events[1].kind, SInputEvent::MOVE);
    EXPECT_EQ(events[1].x, 12);
    EXPECT_EQ(events[1].y, -3);
    EXPECT_EQ(events[2].kind, SInputEvent::WHEEL);
    // The wheel has no key; its direction travels in up, false for down.
    EXPECT_FALSE(events[2].up);
    EXPECT_EQ(events[3].kind, SInputEvent::UP);
}

TEST(HeadlessInput, PadButtonsAxesAndFocusBySdlNames) {
    std::vector<SInputEvent> events;
    std::string error;
    ASSERT_FALSE(ParseHeadlessInput(
        "1 pad A down\n2 pad dpright up\n3 pad leftx -32768\n4 pad righttrigger 32767\n5 focus out\n6 focus in\n",
        events, error))
        << error;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].kind, SInputEvent::PAD_DOWN);
    EXPECT_EQ(events[0].key, platform::PAD_A);
    EXPECT_EQ(events[1].kind, SInputEvent::PAD_UP);
    EXPECT_EQ(events[1].key, platform::PAD_DPRIGHT);
    EXPECT_EQ(events[2].kind, SInputEvent::PAD_AXIS);
    EXPECT_EQ(events[2].key, platform::PAD_LEFTX);
    // Axis values span the signed 16-bit range, so both ends are tried here, while 40000 is
    // refused in the malformed lines below.
    EXPECT_EQ(events[2].value, -32768);
    EXPECT_EQ(events[3].key, platform::PAD_TRIGGERRIGHT);
    EXPECT_EQ(events[4].kind, SInputEvent::FOCUS);
    // Focus reuses up as well: false for out, true for in.
    EXPECT_FALSE(events[4].up);
    EXPECT_TRUE(events[5].up);
}

TEST(HeadlessInput, TypedTextKeepsItsSpacesAndACompositionItsCursor) {
    struct SCase {
        const char* line;
        SInputEvent::Kind kind;
        const char* text;
        int cursor;
    };
    // Text drops just one separator after the word, so two spaces leave one in front of "two", and
    // the space before the carriage return stays. For compose the last word is the cursor and what
    // precedes it is the text: "ka na 1" gives "ka na" and 1, and a lone 0 gives an empty text.
    for (const SCase& c :
         {SCase{"3 text abc", SInputEvent::TEXT, "abc", 0},
          SCase{"3   text  two  words \r", SInputEvent::TEXT, " two  words ", 0},
          SCase{"3 text \xe3\x81\x82", SInputEvent::TEXT, "\xe3\x81\x82", 0},
          SCase{"4 compose \xe3\x81\x8b 2", SInputEvent::COMPOSE, "\xe3\x81\x8b", 2},
          SCase{"4 compose ka na 1", SInputEvent::COMPOSE, "ka na", 1},
          SCase{"4 compose 7 0", SInputEvent::COMPOSE, "7", 0}, SCase{"4 compose 0", SInputEvent::COMPOSE, "", 0},
          // Any white space separates the words, not only spaces and tabs.
          SCase{"4\rcompose 0", SInputEvent::COMPOSE, "", 0}, SCase{"4 compose\vka\f1", SInputEvent::COMPOSE, "ka", 1},
          SCase{"4\vtext ab", SInputEvent::TEXT, "ab", 0}}) {
        std::vector<SInputEvent> events;
        std::string error;
        ASSERT_FALSE(ParseHeadlessInput(c.line, events, error)) << c.line << ": " << error;
        ASSERT_EQ(events.size(), 1u) << c.line;
        EXPECT_EQ(events[0].kind, c.kind) << c.line;
        EXPECT_EQ(events[0].text, c.text) << c.line;
        EXPECT_EQ(events[0].value, c.cursor) << c.line;
    }
}

TEST(HeadlessInput, MalformedLinesAreNamed) {
    const char* bad[] = {"1 down",
                         "x down 1",
                         "-1 down 1",
                         "1 down 256",
                         "1 move 3",
                         "1 wheel left",
                         "1 jump 3",
                         "1 down 1x",
                         "1",
                         "1 pad a",
                         "1 pad b downup",
                         "1 pad a press",
                         "1 pad leftx 40000",
                         "1 pad leftx x",
                         "1 pad lever 3",
                         "1 pad leftx down",
                         "1 focus",
                         "1 focus away",
                         "1 text",
                         "1 text ",
                         "1 compose",
                         "1 compose ka",
                         "1 compose ka -1"};
    for (const char* line : bad) {
        std::vector<SInputEvent> events;
        std::string error;
        std::string text = std::string("0 down 1\n") + line + "\n";
        EXPECT_TRUE(ParseHeadlessInput(text, events, error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_TRUE(events.empty());
    }
}

}  // namespace
}  // namespace velmora
