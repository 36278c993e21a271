#include "app/headless_input.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(HeadlessInput, ParsesEveryKindInFrameOrder) {
    std::vector<SInputEvent> events;
    std::string error;
    ASSERT_FALSE(ParseHeadlessInput("# comment\n\n10 up 13\n5 down 13\r\n7 move 12 -3\n8 wheel down\n", events, error));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 5);
    EXPECT_EQ(events[0].kind, SInputEvent::DOWN);
    EXPECT_EQ(events[0].key, 13);
    EXPECT_EQ(events[1].kind, SInputEvent::MOVE);
    EXPECT_EQ(events[1].x, 12);
    EXPECT_EQ(events[1].y, -3);
    EXPECT_EQ(events[2].kind, SInputEvent::WHEEL);
    EXPECT_FALSE(events[2].up);
    EXPECT_EQ(events[3].kind, SInputEvent::UP);
}

TEST(HeadlessInput, MalformedLinesAreNamed) {
    const char* bad[] = {"1 down",       "x down 1", "-1 down 1", "1 down 256", "1 move 3",
                         "1 wheel left", "1 jump 3", "1 down 1x", "1"};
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
