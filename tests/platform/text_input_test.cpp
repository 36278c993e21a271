// Typed text waiting for the widget that takes it, and the clipboard.
#include "platform/text_input.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(TextInput, EventsAreTakenOnceInOrderAndBounded) {
    // The queue is shared by the whole process, so events left by earlier tests are dropped first.
    ClearTextEvents();
    PostText("ab");
    PostComposition("ka", 1);
    // An empty composition is still queued as an event, so the reader learns that the composed
    // text is gone.
    PostComposition("", 0);
    std::vector<STextEvent> events = TakeTextEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[0].composition);
    EXPECT_EQ(events[0].utf8, "ab");
    EXPECT_TRUE(events[1].composition);
    EXPECT_EQ(events[1].cursor, 1);
    EXPECT_TRUE(events[2].utf8.empty());
    EXPECT_TRUE(TakeTextEvents().empty());

    for (int i = 0; i < 100000; ++i) PostText("x");
    events = TakeTextEvents();
    EXPECT_GT(events.size(), 0u);
    EXPECT_LT(events.size(), 100000u) << "a sender nobody reads cannot grow the queue without end";
}

TEST(TextInput, ClipboardOfTheProcessUntilTheWindowInstallsItsOwn) {
    SetClipboardText("copied");
    EXPECT_EQ(GetClipboardText(), "copied");
    // The handlers hold a reference to this local, so they must be removed before the test
    // returns.
    std::string system = "system";
    SetClipboardHandlers([&system] { return system; }, [&system](std::string_view t) { system = t; });
    EXPECT_EQ(GetClipboardText(), "system");
    SetClipboardText("new");
    EXPECT_EQ(system, "new");
    // Without handlers the process's own text shows again; "new" went only to the handler, so it
    // is still "copied".
    SetClipboardHandlers(nullptr, nullptr);
    EXPECT_EQ(GetClipboardText(), "copied");
}

}  // namespace
}  // namespace velmora::platform
