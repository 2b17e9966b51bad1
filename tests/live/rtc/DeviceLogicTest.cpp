// The device logic keeps the computer awake for the lesson and puts the
// screen saver and the sleep settings back when it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include "CDeviceLogic.h"

namespace {

class DeviceLogicTest : public testing::Test {
protected:
    void SetUp() override { m_startState = KesWin32::GetExecutionState(); }
    void TearDown() override {
        MachineFacts::ResetForTesting();
        SetThreadExecutionState(m_startState);
    }

    static BOOL ScreenSaverActive() {
        BOOL active = -1;
        EXPECT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
        return active;
    }

    EXECUTION_STATE m_startState = 0;
};

}  // namespace

TEST_F(DeviceLogicTest, LessonKeepsTheMachineAwakeAndShutDownRestoresTheScreenSaver) {
    for (BOOL before : {TRUE, FALSE}) {
        SCOPED_TRACE(before);
        MachineFacts::Facts facts = MachineFacts::Defaults();
        facts.screenSaverActive = before;
        MachineFacts::SetForTesting(facts);

        CDeviceLogic logic;
        logic.Init();
        EXPECT_EQ(logic.GetSavedScreenSaverActive(), before);
        EXPECT_EQ(ScreenSaverActive(), FALSE);
        EXPECT_EQ(KesWin32::GetExecutionState(), ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);

        // No media engine exists: the device switches have nothing to act on
        // and the shut-down still restores the power settings.
        logic.ResetDevices();
        EXPECT_EQ(ScreenSaverActive(), before);  // one that was off stays off
        EXPECT_EQ(KesWin32::GetExecutionState(), ES_CONTINUOUS);
    }
}
