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
    CInput input;
};

TEST_F(Input, KeyGoesThroughFiveStates) {
    // A key held for 600 ms: pressed once, held, then repeating after 500 ms.
    platform::SetKeyDown(65, true);
    input.Update(1000);
    EXPECT_TRUE(input.IsPressed(65));
    EXPECT_TRUE(input.IsRepeat(65));
    input.Update(1100);
    EXPECT_FALSE(input.IsPressed(65));
    EXPECT_TRUE(input.IsDown(65));
    EXPECT_FALSE(input.IsRepeat(65));
    input.Update(1501);
    EXPECT_TRUE(input.IsRepeat(65));
    input.Update(1600);
    EXPECT_TRUE(input.IsRepeat(65));
    platform::SetKeyDown(65, false);
    input.Update(1617);
    EXPECT_TRUE(input.IsReleased(65));
    EXPECT_FALSE(input.IsDown(65));
    input.Update(1634);
    EXPECT_FALSE(input.IsReleased(65));
    EXPECT_EQ(input.GetState(65), CInput::UP);
}

TEST_F(Input, WheelStepWaitsForOneQuery) {
    input.Wheel(true);
    input.Wheel(true);
    input.Update(10);  // polling leaves the wheel alone
    EXPECT_TRUE(input.IsReleased(136) == false);
    EXPECT_TRUE(input.IsPressed(136));
    EXPECT_FALSE(input.IsPressed(136));  // two steps count as one
}

TEST_F(Input, NothingCountsWithoutFocusAndButtonsNeedTheMouseInside) {
    platform::SetKeyDown(1, true);
    platform::SetKeyDown(13, true);
    input.Update(10);
    platform::SetWindowForeground(false);
    EXPECT_FALSE(input.IsDown(13));
    EXPECT_FALSE(input.IsDown(1));
    platform::SetWindowForeground(true);
    EXPECT_TRUE(input.IsDown(13));
    EXPECT_TRUE(input.IsDown(1));
    platform::SetCursorClientPosition(801, 10);
    input.Update(20);
    EXPECT_FALSE(input.IsDown(1));
    EXPECT_TRUE(input.IsDown(13));
}

TEST_F(Input, StagePositionUsesScaleAndOffset) {
    input.SetScale(2.0f);
    input.SetOffset(100.0f, 0.0f);
    platform::SetCursorClientPosition(150, 20);
    input.Update(1);
    EXPECT_EQ(input.GetMousePosition(), (CInput::Point{100, 40}));
    EXPECT_EQ(input.GetClientMousePosition(), (CInput::Point{150, 20}));
}

TEST_F(Input, KeyConfigRolesAndAltEnter) {
    CVelmoraKeyConfig config(input);
    config.InstallDefaults();
    platform::SetKeyDown(13, true);
    input.Update(1);
    EXPECT_TRUE(config.IsTriggered(0));
    input.Update(2);
    EXPECT_FALSE(config.IsTriggered(0));
    EXPECT_TRUE(config.IsHeld(0));
    platform::SetKeyDown(13, false);
    input.Update(3);
    // Alt+Enter toggles full screen; it is no decide.
    platform::SetKeyDown(18, true);
    platform::SetKeyDown(13, true);
    input.Update(4);
    EXPECT_FALSE(config.IsTriggered(0));
    EXPECT_TRUE(config.CKeyConfig::IsTriggered(0));
}

TEST_F(Input, KeyConfigWheelAndClearedRole) {
    CVelmoraKeyConfig config(input);
    config.InstallDefaults();
    input.Wheel(false);  // 137 is part of role 0 and of role 8
    EXPECT_TRUE(config.IsTriggered(0));
    EXPECT_FALSE(config.IsTriggered(8));  // the step was used up
    config.ClearRole(0);
    platform::SetKeyDown(13, true);
    input.Update(1);
    EXPECT_FALSE(config.IsTriggered(0));
}

TEST_F(Input, KeyConfigSavesKeySetsOnly) {
    CVelmoraKeyConfig config(input);
    config.Bind(3, 136);
    config.Bind(3, 65);
    CArchive out;
    config.Save(out);
    std::vector<uint8_t> bytes = out.Finish();
    CVelmoraKeyConfig loaded(input);
    loaded.Bind(3, 66);
    CArchive in(bytes);
    loaded.Load(in);
    EXPECT_EQ(loaded.GetKeys().at(3), (std::set<int>{65}));
}

}  // namespace
}  // namespace velmora
