#include <gtest/gtest.h>

#include "input/key_config.h"
#include "platform/key_state.h"

namespace velmora {
namespace {

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ReleaseAllKeys();
        platform::SetWindowForeground(true);
        platform::SetClientSize(800, 600);
        platform::SetCursorClientPosition(10, 10);
    }
    void TearDown() override { platform::ReleaseAllKeys(); }
    CInput m_input;
};

TEST_F(Input, KeyGoesThroughFiveStates) {
    // A key held for 600 ms: pressed once, held, then repeating after 500 ms.
    platform::SetKeyDown(65, true);
    m_input.Update(1000);
    EXPECT_TRUE(m_input.IsPressed(65));
    EXPECT_TRUE(m_input.IsRepeat(65));
    m_input.Update(1100);
    EXPECT_FALSE(m_input.IsPressed(65));
    EXPECT_TRUE(m_input.IsDown(65));
    EXPECT_FALSE(m_input.IsRepeat(65));
    m_input.Update(1501);
    EXPECT_TRUE(m_input.IsRepeat(65));
    m_input.Update(1600);
    EXPECT_TRUE(m_input.IsRepeat(65));
    platform::SetKeyDown(65, false);
    m_input.Update(1617);
    EXPECT_TRUE(m_input.IsReleased(65));
    EXPECT_FALSE(m_input.IsDown(65));
    m_input.Update(1634);
    EXPECT_FALSE(m_input.IsReleased(65));
    EXPECT_EQ(m_input.GetState(65), CInput::UP);
}

TEST_F(Input, WheelStepWaitsForOneQuery) {
    m_input.Wheel(true);
    m_input.Wheel(true);
    m_input.Update(10);  // polling leaves the wheel alone
    EXPECT_TRUE(m_input.IsReleased(136) == false);
    EXPECT_TRUE(m_input.IsPressed(136));
    EXPECT_FALSE(m_input.IsPressed(136));  // two steps count as one
}

TEST_F(Input, NothingCountsWithoutFocusAndButtonsNeedTheMouseInside) {
    platform::SetKeyDown(1, true);
    platform::SetKeyDown(13, true);
    m_input.Update(10);
    platform::SetWindowForeground(false);
    EXPECT_FALSE(m_input.IsDown(13));
    EXPECT_FALSE(m_input.IsDown(1));
    platform::SetWindowForeground(true);
    EXPECT_TRUE(m_input.IsDown(13));
    EXPECT_TRUE(m_input.IsDown(1));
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
    platform::SetKeyDown(13, false);
    m_input.Update(3);
    // Alt+Enter toggles full screen; it is no decide.
    platform::SetKeyDown(18, true);
    platform::SetKeyDown(13, true);
    m_input.Update(4);
    EXPECT_FALSE(config.IsTriggered(0));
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
    EXPECT_EQ(loaded.GetKeys().at(3), (std::set<int>{65}));
}

}  // namespace
}  // namespace velmora
