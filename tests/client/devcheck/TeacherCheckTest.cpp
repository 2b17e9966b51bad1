// The teacher's device check: the microphone passes on volume reports above
// 10 within twenty seconds, the devices are preselected from the saved
// configuration and stored as UTF-8.
#include "CConfigIni.h"
#include "CLoginLogic.h"
#include "DeviceCheckFixture.h"
#include "KesClock.h"
#include "SApplication.h"
#include "SComboBox.h"
#include "SControlCenter.h"
#include "SUiDriver.h"

namespace devtest {
namespace {

// Builds the device facts as JSON, giving the three microphones the same level, so a test sets one
// number whichever microphone is selected. Ids and names outside ASCII sit beside plain ones so
// that a stored id can be compared byte for byte.
std::string Facts(int level) {
    return R"({"speakers": [{"id": "spk-1", "name": "Speakers", "default": true}],
               "microphones": [{"id": "mic-1", "name": "Mic one", "level": )" +
           std::to_string(level) + R"(},
                               {"id": "mic-2", "name": "Mic two", "level": )" +
           std::to_string(level) + R"(},
                               {"id": "麦克风-3", "name": "阵列麦克风", "default": true, "level": )" +
           std::to_string(level) + R"(}],
               "cameras": [{"id": "cam-1", "name": "Camera"}, {"id": "摄像头-2", "name": "摄像头"}]})";
}

// Reads the configuration through the control centre's login logic, so the expectations after a
// run see what is held there and not a copy kept by the test.
std::shared_ptr<CConfigIni> TeacherConfig() {
    return SControlCenter::GetInstance()->GetLoginLogic()->GetConfig();
}

std::wstring Resource(const wchar_t* name) {
    return SOUI::SApplication::ResolveText(name).c_str();
}

TEST_F(DeviceCheckTest, TeacherVolumeTenNeverPassesTheMicrophoneAndTwentyExpiriesFailIt) {
    // Ten is the boundary value: a report must be above it to count, so a level of exactly 10 has
    // to end as no voice.
    WriteFacts(Facts(10));
    CScriptedTeacherDlg dlg;
    int expiries = 0;
    bool passedOnce = false;
    dlg.onMessage = [&](UINT message, WPARAM id) {
        // One expiry is one countdown timer message, so the count can be compared exactly with
        // twenty when the failure shows.
        if (message == WM_TIMER && id == CDeviceCheckDlgTea::kTimerMicCountDown) {
            ++expiries;
        }
        // The flag latches. A pass that a later failure overwrote would be gone from the final
        // result, but is still caught here.
        passedOnce = passedOnce || dlg.GetMicrophoneResult() == 1;
    };
    // Each step has a name, a condition on the dialog's state and an action. The clicks in one
    // action lead to the state the next condition names, so the order follows the wizard's pages.
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); },
         [&] { EXPECT_TRUE(dlg.Click(L"btn_docheck")); }},
        {"speaker", [&] { return dlg.Process() == 0; },
         [&] { EXPECT_TRUE(dlg.Click(L"btn_speaker_success")); }},
        {"microphone", [&] { return dlg.Process() == 1; },
         [&] {
             // While the countdown runs the confirm button is disabled, and only the outcome, here
             // the failure, enables it.
             EXPECT_FALSE(dlg.Enabled(L"btn_mic_confirm"));
             EXPECT_EQ(dlg.Text(L"check_mic_tips"), Resource(L"@string/device_tips_sayhello"));
         }},
        {"failed", [&] { return dlg.GetMicrophoneResult() == 2; },
         [&] {
             EXPECT_EQ(expiries, 20);
             EXPECT_TRUE(dlg.Enabled(L"btn_mic_confirm"));
             EXPECT_EQ(dlg.Text(L"check_mic_tips"), Resource(L"@string/device_tips_novoice"));
             // Confirming a failed microphone leads to page 3 and not to the camera page 2, which
             // is why the final page shows the camera as not checked.
             EXPECT_TRUE(dlg.Click(L"btn_mic_confirm"));
         }},
        {"end", [&] { return dlg.Process() == 3; },
         [&] {
             EXPECT_EQ(dlg.Text(L"camera_res"), Resource(L"@string/device_status_nocheck"));
             EXPECT_EQ(dlg.Text(L"microphone_res"), Resource(L"@string/device_status_error"));
             EXPECT_EQ(dlg.FindChildByName(L"speaker_res")->GetAttribute(L"class"),
                       SOUI::SStringW(L"kes_device_final_success"));
             EXPECT_TRUE(dlg.Click(L"btn_end_over"));
         }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    // The dialog ends with 2 after a failed check, and the checked flag stays false; the run in
    // which each device passes ends with 1 and a true flag.
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(passedOnce);
    // The speaker had already passed and keeps its id, while the microphone that failed is left
    // with an empty one.
    EXPECT_EQ(TeacherConfig()->GetSpeakerId(), "spk-1");
    EXPECT_EQ(TeacherConfig()->GetMicrophoneId(), "");
    EXPECT_FALSE(TeacherConfig()->GetDeviceChecked());
}

TEST_F(DeviceCheckTest, TeacherSavedDevicesArePreselectedAndNonAsciiIdsRoundTrip) {
    WriteFacts(Facts(11));
    // The first id matches the third microphone in the facts, and the second matches no camera, so
    // one combo box finds its saved device and the other has to fall back.
    SaveIds("麦克风-3", "no such camera");
    CScriptedTeacherDlg dlg;
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); },
         [&] {
             auto* mics = SOUI::sobj_cast<SOUI::SComboBox>(dlg.FindChildByName(L"microphone_combox"));
             ASSERT_NE(mics, nullptr);
             EXPECT_EQ(mics->GetCount(), 3);
             // Index 2 is the third entry of the facts' microphone list, counted from zero.
             EXPECT_EQ(mics->GetCurSel(), 2);
             EXPECT_EQ(mics->GetLBText(2), SOUI::SStringW(L"阵列麦克风"));  // the plain name
             auto* cameras = SOUI::sobj_cast<SOUI::SComboBox>(dlg.FindChildByName(L"camera_combox"));
             ASSERT_NE(cameras, nullptr);
             EXPECT_EQ(cameras->GetCurSel(), 0);  // no match: the first
             EXPECT_TRUE(dlg.Click(L"btn_docheck"));
         }},
        {"speaker", [&] { return dlg.Process() == 0; }, [&] { dlg.Click(L"btn_speaker_success"); }},
        {"voice", [&] { return dlg.Process() == 1 && dlg.GetMicrophoneResult() == 1; },
         [&] {
             // Level 11 is one above the limit, so the same page that fails at 10 reports a voice
             // here.
             EXPECT_EQ(dlg.Text(L"check_mic_tips"), Resource(L"@string/device_tips_havevoice"));
             EXPECT_TRUE(dlg.Click(L"btn_mic_confirm"));
         }},
        {"camera", [&] { return dlg.Process() == 2; },
         [&] {
             EXPECT_TRUE(dlg.Visible(L"videoPreview"));
             // Another camera than the preselected one.
             EXPECT_TRUE(SOUI::SUiDriver::SelectItem(&dlg, L"camera_combox", 1));
             EXPECT_TRUE(dlg.Click(L"btn_camera_success"));
         }},
        {"end", [&] { return dlg.Process() == 3; }, [&] { EXPECT_TRUE(dlg.Click(L"btn_end_over")); }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(result, 1);
    // These literals are UTF-8 in the source, so equality shows that the ids came back from the
    // dialog's wide text unchanged.
    EXPECT_EQ(TeacherConfig()->GetMicrophoneId(), "麦克风-3");
    EXPECT_EQ(TeacherConfig()->GetCameraId(), "摄像头-2");
    EXPECT_TRUE(TeacherConfig()->GetDeviceChecked());
}

}  // namespace
}  // namespace devtest
