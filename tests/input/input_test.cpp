/*
 * Feeds scripted keys, mouse buttons, wheel steps and gamepads to CInput and checks what its
 * queries, and the key configuration on top of it, report. The platform functions set a raw state,
 * Update(ms) polls it into per-key states, and the queries read those together with the live
 * window state. Wheel steps skip the polling and go in through Wheel(). The key configuration maps
 * role numbers to key codes and asks the same CInput, so a query made through it can use up a
 * wheel step. Times are passed in by hand, so testing key repeat needs no waiting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/key_config.h"
#include "platform/gamepad_state.h"
#include "platform/key_state.h"

namespace velmora {
namespace {

// gtest builds a new fixture, and with it a new m_input, for each test, but the scripted platform
// state is global and outlives them. SetUp therefore sets a known state instead of relying on what
// the previous test left.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ReleaseAllKeys();
        platform::ReleaseAllPads();
        platform::SetMouseButtonsSwapped(false);
        platform::SetWindowForeground(true);
        // The pointer has to lie inside the client area, here (10, 10) in 800 by 600, or mouse
        // buttons would read as up.
        platform::SetClientSize(800, 600);
        platform::SetCursorClientPosition(10, 10);
    }
    void TearDown() override {
        platform::ReleaseAllKeys();
        platform::RemovePad(0);
        platform::RemovePad(1);
        platform::SetMouseButtonsSwapped(false);
    }
    CInput m_input;
};

TEST_F(Input, KeyGoesThroughFiveStates) {
    // A key held for 600 ms: pressed once, held, then repeating after 500 ms.
    platform::SetKeyDown(65, true);
    m_input.Update(1000);
    EXPECT_TRUE(m_input.IsPressed(65));
    // The press itself counts as a repeat, so a caller can ask IsRepeat alone and still get the
    // first step at once.
    EXPECT_TRUE(m_input.IsRepeat(65));
    m_input.Update(1100);
    EXPECT_FALSE(m_input.IsPressed(65));
    EXPECT_TRUE(m_input.IsDown(65));
    EXPECT_FALSE(m_input.IsRepeat(65));
    // 1501 - 1000 = 501 ms since the press, just past the delay of 500; at 1100 it was 100 ms.
    m_input.Update(1501);
    EXPECT_TRUE(m_input.IsRepeat(65));
    m_input.Update(1600);
    EXPECT_TRUE(m_input.IsRepeat(65));
    platform::SetKeyDown(65, false);
    m_input.Update(1617);
    EXPECT_TRUE(m_input.IsReleased(65));
    EXPECT_FALSE(m_input.IsDown(65));
    // The released state lasts for one poll; the next poll with the key still up falls back to UP.
    m_input.Update(1634);
    EXPECT_FALSE(m_input.IsReleased(65));
    EXPECT_EQ(m_input.GetState(65), CInput::UP);
}

TEST_F(Input, WheelStepWaitsForOneQuery) {
    m_input.Wheel(true);
    m_input.Wheel(true);
    m_input.Update(10);  // polling leaves the wheel alone
    // A question about release must leave the step in place, since the IsPressed after it still
    // has to find it.
    EXPECT_TRUE(m_input.IsReleased(136) == false);
    EXPECT_TRUE(m_input.IsPressed(136));
    EXPECT_FALSE(m_input.IsPressed(136));  // two steps count as one
}

TEST_F(Input, NothingCountsWithoutFocusAndButtonsNeedTheMouseInside) {
    platform::SetKeyDown(1, true);
    platform::SetKeyDown(13, true);
    m_input.Update(10);
    // No Update follows, so the query itself checks the focus. The polled states stay as they are
    // and show again once the window is back in front.
    platform::SetWindowForeground(false);
    EXPECT_FALSE(m_input.IsDown(13));
    EXPECT_FALSE(m_input.IsDown(1));
    platform::SetWindowForeground(true);
    EXPECT_TRUE(m_input.IsDown(13));
    EXPECT_TRUE(m_input.IsDown(1));
    // x = 801 lies beyond the client width of 800. That silences code 1, the left button, while
    // key 13 does not depend on the pointer.
    platform::SetCursorClientPosition(801, 10);
    m_input.Update(20);
    EXPECT_FALSE(m_input.IsDown(1));
    EXPECT_TRUE(m_input.IsDown(13));
}

TEST_F(Input, StagePositionUsesScaleAndOffset) {
    m_input.SetScale(2.0f);
    m_input.SetOffset(100.0f, 0.0f);
    platform::SetCursorClientPosition(150, 20);
    m_input.Update(1);
    // The offset comes off before the scale applies: (150 - 100) * 2 = 100 and (20 - 0) * 2 = 40.
    // Scaling first would give x = 200.
    EXPECT_EQ(m_input.GetMousePosition(), (CInput::Point{100, 40}));
    EXPECT_EQ(m_input.GetClientMousePosition(), (CInput::Point{150, 20}));
}

TEST_F(Input, KeyConfigRolesAndAltEnter) {
    CVelmoraKeyConfig config(m_input);
    config.InstallDefaults();
    platform::SetKeyDown(13, true);
    m_input.Update(1);
    EXPECT_TRUE(config.IsTriggered(0));
    m_input.Update(2);
    EXPECT_FALSE(config.IsTriggered(0));
    EXPECT_TRUE(config.IsHeld(0));
    // The key needs a poll while up. Otherwise the next 13 would still be held, and IsTriggered
    // would be false without Alt playing any part.
    platform::SetKeyDown(13, false);
    m_input.Update(3);
    // Alt+Enter toggles full screen; it is no decide.
    platform::SetKeyDown(18, true);
    platform::SetKeyDown(13, true);
    m_input.Update(4);
    EXPECT_FALSE(config.IsTriggered(0));
    // The qualified call bypasses the override and finds a trigger, so the Alt check belongs to
    // the derived class.
    EXPECT_TRUE(config.CKeyConfig::IsTriggered(0));
}

TEST_F(Input, KeyConfigWheelAndClearedRole) {
    CVelmoraKeyConfig config(m_input);
    config.InstallDefaults();
    m_input.Wheel(false);  // 137 is part of role 0 and of role 8
    EXPECT_TRUE(config.IsTriggered(0));
    EXPECT_FALSE(config.IsTriggered(8));  // the step was used up
    config.ClearRole(0);
    platform::SetKeyDown(13, true);
    m_input.Update(1);
    EXPECT_FALSE(config.IsTriggered(0));
}

TEST_F(Input, KeyConfigSavesKeySetsOnly) {
    CVelmoraKeyConfig config(m_input);
    config.Bind(3, 136);
    config.Bind(3, 65);
    CArchive out;
    config.Save(out);
    std::vector<uint8_t> bytes = out.Finish();
    CVelmoraKeyConfig loaded(m_input);
    loaded.Bind(3, 66);
    CArchive in(bytes);
    loaded.Load(in);
    // 65 alone is left: the wheel code 136 does not come through the archive, and the 66 bound
    // before loading is replaced, not merged.
    EXPECT_EQ(loaded.GetKeys().at(3), (std::set<int>{65}));
}

TEST_F(Input, WheelStepWaitsWhileTheWindowIsInTheBackground) {
    platform::SetWindowForeground(false);
    m_input.Wheel(false);
    m_input.Update(10);
    // A query in the background answers false without using up the step, and neither Update makes
    // it expire.
    EXPECT_FALSE(m_input.IsPressed(137));
    m_input.Update(20);
    platform::SetWindowForeground(true);
    EXPECT_TRUE(m_input.IsPressed(137)) << "the step was kept for the focused window";
    EXPECT_FALSE(m_input.IsPressed(137));
}

TEST_F(Input, SwappedButtonsReadEachOther) {
    platform::SetMouseButtonsSwapped(true);
    platform::SetKeyDown(platform::VK_RBUTTON, true);
    m_input.Update(1);
    EXPECT_TRUE(m_input.IsPressed(platform::VK_LBUTTON)) << "the physical right button is the left one";
    EXPECT_FALSE(m_input.IsDown(platform::VK_RBUTTON));
    platform::SetMouseButtonsSwapped(false);
    // No Update since the swap was turned off, so the mapping happens in the query: the same
    // polled state now reads as the right button.
    EXPECT_TRUE(m_input.IsDown(platform::VK_RBUTTON));
}

TEST_F(Input, PadButtonsHoldTheKeysOfTheirRoles) {
    struct SCase {
        platform::EPadButton button;
        std::vector<int> keys;
    };
    const SCase cases[] = {
        {platform::PAD_A, {13, 1}},
        {platform::PAD_B, {27}},
        {platform::PAD_Y, {32}},
        {platform::PAD_X, {38}},
        {platform::PAD_LEFTSHOULDER, {16}},
        {platform::PAD_RIGHTSHOULDER, {17}},
        {platform::PAD_START, {27}},
        {platform::PAD_DPLEFT, {37}},
        {platform::PAD_DPDOWN, {40}},
    };
    uint32_t now = 0;
    for (const SCase& c : cases) {
        platform::SetPadButton(1, c.button, true);
        m_input.Update(now += 16);
        int down = 0;
        // Counting over all 256 codes also catches a key that should not be down; PAD_A, for
        // example, must give exactly two, 13 and 1.
        for (int key = 0; key < 256; ++key) down += m_input.IsDown(key) ? 1 : 0;
        EXPECT_EQ(down, int(c.keys.size())) << c.button;
        for (int key : c.keys) EXPECT_TRUE(m_input.IsPressed(key)) << c.button << " " << key;
        platform::SetPadButton(1, c.button, false);
        // Polling the release within the same round keeps cases apart. PAD_B and PAD_START both
        // hold 27, and without it the later one might not count as a new press.
        m_input.Update(now += 16);
        for (int key : c.keys) EXPECT_TRUE(m_input.IsReleased(key)) << c.button << " " << key;
    }
    // Unplugged while held: the keys go up.
    platform::SetPadButton(1, platform::PAD_A, true);
    m_input.Update(now += 16);
    platform::RemovePad(1);
    m_input.Update(now += 16);
    EXPECT_FALSE(m_input.IsDown(13));
}

TEST_F(Input, PadDecidesThroughTheKeyConfigurationAndItsChanges) {
    CVelmoraKeyConfig config(m_input);
    config.InstallDefaults();
    platform::SetPadButton(0, platform::PAD_A, true);
    m_input.Update(1);
    EXPECT_TRUE(config.IsTriggered(ROLE_DECIDE));
    // Without this release the button would still be held at the third poll, and the missing
    // trigger would prove nothing about the cleared role.
    platform::SetPadButton(0, platform::PAD_A, false);
    m_input.Update(2);
    config.ClearRole(ROLE_DECIDE);
    platform::SetPadButton(0, platform::PAD_A, true);
    m_input.Update(3);
    EXPECT_FALSE(config.IsTriggered(ROLE_DECIDE)) << "a dead role stays dead for the pad";
}

TEST_F(Input, LeftStickGivesArrowsOrMovesThePointer) {
    platform::SetPadAxis(0, platform::PAD_LEFTX, -20000);
    platform::SetPadAxis(0, platform::PAD_LEFTY, 5000);
    m_input.Update(1);
    EXPECT_TRUE(m_input.IsPressed(platform::VK_LEFT));
    EXPECT_FALSE(m_input.IsDown(platform::VK_DOWN)) << "a small deflection is no arrow";
    EXPECT_EQ(m_input.GetClientMousePosition(), (CInput::Point{10, 10}));

    // A press on the stick switches to the pointer; full deflection moves
    // it kPointerSpeed pixels a frame, and it stops at the window's edge.
    platform::SetPadButton(0, platform::PAD_LEFTSTICK, true);
    platform::SetPadAxis(0, platform::PAD_LEFTX, 32767);
    platform::SetPadAxis(0, platform::PAD_LEFTY, -32767);
    m_input.Update(2);
    EXPECT_TRUE(m_input.Gamepad().IsPointerMode());
    EXPECT_FALSE(m_input.IsDown(platform::VK_RIGHT));
    // From (10, 10), x becomes 10 + 12 = 22, while y would be 10 - 12 = -2 and stops at 0. The
    // switch and the first move happen in the same Update.
    EXPECT_EQ(m_input.GetClientMousePosition(), (CInput::Point{22, 0}));
    platform::SetPadAxis(0, platform::PAD_LEFTY, 0);
    m_input.Update(3);
    EXPECT_EQ(m_input.GetClientMousePosition(), (CInput::Point{34, 0})) << "held: no second switch";
    // The switch reacts to a new press, so the stick button must be seen up once. That poll still
    // moves the pointer, from 34 to 46; the next one switches first and leaves it there.
    platform::SetPadButton(0, platform::PAD_LEFTSTICK, false);
    m_input.Update(4);
    platform::SetPadButton(0, platform::PAD_LEFTSTICK, true);
    m_input.Update(5);
    EXPECT_FALSE(m_input.Gamepad().IsPointerMode());
    EXPECT_TRUE(m_input.IsPressed(platform::VK_RIGHT));
    EXPECT_EQ(m_input.GetClientMousePosition(), (CInput::Point{46, 0})) << "moved once more before the switch";
}

}  // namespace
}  // namespace velmora
