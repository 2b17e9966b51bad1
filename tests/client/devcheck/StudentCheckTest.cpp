// The student's device check as a student meets it: one page after another
// on the engine stand-in, speech and faces recognised by the real library
// against the services' stand-in, the configuration and the report through
// the lesson service.
#include <cjson/cJSON.h>

#include <filesystem>
#include <fstream>

#include "CAgoraEngine.h"
#include "CCameraCoverWnd.h"
#include "CConfigIni.h"
#include "CDeviceCheckData.h"
#include "CDeviceCoverDlg.h"
#include "CLoginLogic.h"
#include "DeviceCheckFixture.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SUiDriver.h"

namespace devtest {
namespace {

const char kOneOfEach[] =
    R"json({"speakers": [{"id": "spk-1", "name": "Speakers (USB Audio)", "default": true}],
        "microphones": [{"id": "mic-1", "name": "Headset Mic", "default": true, "level": 90}],
        "cameras": [{"id": "cam-1", "name": "HD Camera", "default": true}]})json";

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

std::vector<std::string> Keys(const cJSON* object) {
    std::vector<std::string> keys;
    for (const cJSON* item = object != nullptr ? object->child : nullptr; item != nullptr;
         item = item->next) {
        keys.push_back(item->string);
    }
    return keys;
}

int State(const cJSON* report, const char* device) {
    const cJSON* check = cJSON_GetObjectItemCaseSensitive(report, "deviceCheck");
    const cJSON* item =
        cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(check, device), "state");
    return cJSON_IsNumber(item) ? item->valueint : -1;
}

std::string Member(const cJSON* report, const char* device, const char* key) {
    const cJSON* check = cJSON_GetObjectItemCaseSensitive(report, "deviceCheck");
    const cJSON* item =
        cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(check, device), key);
    return cJSON_IsString(item) ? item->valuestring : "<none>";
}

std::string Utf8Text(const wchar_t* resource) {
    return KesWin32::WideToUtf8(SOUI::SApplication::ResolveText(resource).c_str());
}

std::shared_ptr<CConfigIni> Config() {
    return SControlCenter::GetInstance()->GetLoginLogic()->GetConfig();
}

TEST(DeviceCheckGreeting, EitherGreetingAnywhereInTheTextPasses) {
    struct Case {
        const char* text;
        bool passes;
    };
    for (const Case& c :
         {Case{"您好", true}, Case{"老师你好，我准备好了", true}, Case{"你们好", false}, Case{"hello", false},
          Case{"", false}, Case{nullptr, false}, Case{"\xE4\xBD", false}}) {
        EXPECT_EQ(CDeviceCheckDlg::HasGreeting(c.text), c.passes) << (c.text ? c.text : "null");
    }
}

TEST(DeviceCheckNames, LongNamesAreShortenedToTheListWidth) {
    // 16-pixel measure: ASCII lower case 8, upper case and digits 9, CJK 16.
    EXPECT_EQ(CDeviceCheckDlg::_FitDeviceName(L"Mic", 200), L"Mic");
    std::wstring fitted =
        CDeviceCheckDlg::_FitDeviceName(L"Realtek High Definition Audio Microphone Array", 160);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), L"...");
    EXPECT_LT(fitted.size(), 30u);
    // A path keeps its tail and shortens what comes before it.
    std::wstring path = CDeviceCheckDlg::_FitDeviceName(L"USB\\VID_046D&PID_0825\\camera", 160);
    EXPECT_EQ(path.substr(path.size() - 10), L"...\\camera");
    EXPECT_EQ(CDeviceCheckDlg::_FitDeviceName(L"", 100), L"");
    std::wstring wide = CDeviceCheckDlg::_FitDeviceName(L"麦克风阵列（英特尔智音技术）", 100);
    EXPECT_EQ(wide, L"麦克风阵列（...");  // six of 16 pixels fit
}

TEST_F(DeviceCheckTest, OneDeviceOfEachKindPassesEveryCheckAndIsStoredAndReported) {
    WriteFacts(kOneOfEach);
    size_t reportsBefore = WaitReports(0).size();
    CScriptedCheckDlg dlg;
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); },
         [&] { EXPECT_TRUE(dlg.Click(L"btn_docheck")); }},
        {"speaker", [&] { return dlg.Page() == 1 && dlg.Visible(L"btn_device_speaker_ok"); },
         [&] {
             EXPECT_FALSE(dlg.Visible(L"speak_combox"));  // one device: no list
             EXPECT_TRUE(dlg.Click(L"btn_device_speaker_ok"));
         }},
        {"record",
         [&] {
             return dlg.Page() == 2 && dlg.Visible(L"btn_device_microphone_open") &&
                    !dlg.FindChildByName(L"btn_device_microphone_open")->IsDisabled(TRUE);
         },
         [&] {
             EXPECT_FALSE(dlg.Visible(L"Microphone_combox"));
             EXPECT_TRUE(dlg.Click(L"btn_device_microphone_open"));
             EXPECT_EQ(dlg.Text(L"microphoneRecordCountDown"), L"3s");
         }},
        {"recognising", [&] { return dlg.Text(L"microphoneCheckRecord") == L"正在识别"; }, [] {}},
        // The face search runs on the real clock: the services' answer must
        // come within the five seconds, however busy the machine.
        {"camera", [&] { return dlg.Page() == 3; },
         [&] {
             EXPECT_EQ(dlg.Text(L"microphoneCheckRecord"), L"识别成功");
             EXPECT_TRUE(dlg.FindChildByName(L"rdRendTypeD2D")->IsChecked());
             KesClock::SetScaleForTesting(1);
         }},
        {"network", [&] { return dlg.Page() == 4; }, [&] { KesClock::SetScaleForTesting(10); }},
        {"result", [&] { return dlg.Page() == 4 && dlg.Visible(L"check_result"); },
         [&] {
             EXPECT_FALSE(dlg.Visible(L"netrunprogress"));
             EXPECT_TRUE(dlg.Click(L"check_result"));
         }},
        {"end", [&] { return dlg.Page() == 5 && dlg.Visible(L"btn_deviceOkEnd"); },
         [&] {
             EXPECT_FALSE(dlg.Visible(L"endErrorWnd"));
             EXPECT_EQ(dlg.Text(L"speakerDes"), KesWin32::Utf8ToWide("Speakers (USB Audio) works"));
             EXPECT_TRUE(dlg.Click(L"btn_deviceOkEnd"));
         }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dlg.GetOverallResult(), 1);

    // The chosen devices and the outcome, in the configuration.
    EXPECT_EQ(Config()->GetSpeakerId(), "spk-1");
    EXPECT_EQ(Config()->GetMicrophoneId(), "mic-1");
    EXPECT_EQ(Config()->GetCameraId(), "cam-1");
    EXPECT_TRUE(Config()->GetDeviceChecked());
    EXPECT_EQ(Config()->GetVideoRenderType(), 8);

    // The speech went to the service resampled to 16000 Hz.
    std::ifstream wave(DeviceCheckFile("b.wav"), std::ios::binary);
    std::string header(44, '\0');
    ASSERT_TRUE(wave.read(&header[0], 44));
    EXPECT_EQ(static_cast<unsigned char>(header[24]) | (static_cast<unsigned char>(header[25]) << 8), 16000);

    std::vector<std::string> reports = WaitReports(reportsBefore + 1);
    ASSERT_EQ(reports.size(), reportsBefore + 1);
    JsonPtr report(cJSON_Parse(reports.back().c_str()), &cJSON_Delete);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Keys(report.get()), (std::vector<std::string>{"userId", "checkResult", "deviceCheck"}));
    EXPECT_EQ(Keys(cJSON_GetObjectItemCaseSensitive(report.get(), "deviceCheck")),
              (std::vector<std::string>{"speaker", "camera", "microphone", "network", "hardware"}));
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(report.get(), "checkResult")->valueint, 1);
    EXPECT_EQ(State(report.get(), "speaker"), 1);
    EXPECT_EQ(State(report.get(), "microphone"), 1);
    EXPECT_EQ(State(report.get(), "camera"), 1);
    EXPECT_EQ(State(report.get(), "network"), 1);
    EXPECT_EQ(Member(report.get(), "microphone", "deviceName"), "Headset Mic");
    EXPECT_EQ(Member(report.get(), "camera", "desc"), " ");
    EXPECT_EQ(Keys(cJSON_GetObjectItemCaseSensitive(
                  cJSON_GetObjectItemCaseSensitive(report.get(), "deviceCheck"), "hardware")),
              (std::vector<std::string>{"cpuLoad", "memory", "os", "cpu", "memoryUse"}));
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(report.get(), "hardware"), nullptr);
}

TEST_F(DeviceCheckTest, FailedConfigurationAnswersShowTheErrorUntilAReloadSucceeds) {
    WriteFacts(kOneOfEach);
    FailSpeechConfig(2, "not JSON");
    CScriptedCheckDlg dlg;
    int errorsSeen = 0;
    auto showsError = [&] { return dlg.Visible(L"device_net_error") && !dlg.Visible(L"device_loading"); };
    auto reload = [&] {
        ++errorsSeen;
        EXPECT_EQ(dlg.Page(), 0);
        if (errorsSeen == 1) {
            FailSpeechConfig(1, R"({"code":7,"message":"try later"})");
        }
        EXPECT_TRUE(dlg.Click(L"device_btn_reload"));
    };
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); }, [&] { dlg.Click(L"btn_docheck"); }},
        {"not JSON", showsError, reload},
        {"code 7", showsError, reload},
        // Once both answers are in, the loading animation leaves the pages.
        {"speaker page", [&] { return dlg.Page() == 1; },
         [&] {
             EXPECT_FALSE(dlg.Visible(L"device_loading"));
             dlg.PostMessage(WM_CLOSE);
         }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(errorsSeen, 2);
    EXPECT_EQ(result, 2);
    // The window is no longer told of configuration answers.
    EXPECT_EQ(CDeviceCheckData::GetInstance()->GetNotifyWnd(), nullptr);
}

TEST_F(DeviceCheckTest, AConfigurationAnswerThatNeverComesFailsAtTheClientsBound) {
    WriteFacts(kOneOfEach);
    HoldSpeechConfig(true);
    KesClock::SetScaleForTesting(30);  // the client's stall bound runs on the clock
    CScriptedCheckDlg dlg;
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); }, [&] { dlg.Click(L"btn_docheck"); }},
        {"given up", [&] { return dlg.Visible(L"device_net_error"); },
         [&] {
             EXPECT_FALSE(dlg.Visible(L"device_loading"));
             HoldSpeechConfig(false);
             KesClock::SetScaleForTesting(10);
             EXPECT_TRUE(dlg.Click(L"device_btn_reload"));
         }},
        {"speaker page", [&] { return dlg.Page() == 1; }, [&] { dlg.PostMessage(WM_CLOSE); }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(result, 2);
}

TEST_F(DeviceCheckTest, TheGradeShowsAtTheFourthSampleOnceTheBarIsFull) {
    WriteFacts(kOneOfEach);
    CScriptedCheckDlg dlg;
    auto shown = [&](const wchar_t* name) { return dlg.FindChildByName(name)->IsVisible(); };
    auto samples = [&](std::initializer_list<int> qualities) {
        for (int quality : qualities) {
            dlg.OnLastmileQuality(quality);
        }
    };
    CDeviceCheckData* record = CDeviceCheckData::GetInstance();
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); }, [&] { dlg.Click(L"btn_docheck"); }},
        // The engine's probe is off on the speaker page: only these samples count.
        {"samples", [&] { return dlg.Page() == 1; },
         [&] {
             record->ResetNetworkSamples();
             record->SetNetworkProbeDone(true);  // the bar is full
             samples({1, 1, 3});
             EXPECT_FALSE(shown(L"check_result"));
             samples({6});  // score 75
             EXPECT_TRUE(shown(L"check_result"));
             EXPECT_TRUE(shown(L"net_state_verygood"));
             EXPECT_FALSE(shown(L"netrunprogress"));
             EXPECT_EQ(dlg.GetResult(CDeviceCheckDlg::kSlotNetwork).state, 1);

             record->ResetNetworkSamples();
             samples({4, 5, 5, 5});  // score 25, before the bar is full
             EXPECT_FALSE(shown(L"net_state_bad"));
             record->SetNetworkProbeDone(true);
             samples({5});  // 4, 5, 5, 5, 5: score 20
             EXPECT_TRUE(shown(L"net_state_bad"));
             EXPECT_EQ(dlg.GetResult(CDeviceCheckDlg::kSlotNetwork).state, 2);
             EXPECT_EQ(dlg.GetResult(CDeviceCheckDlg::kSlotNetwork).adviceText,
                       std::wstring(SOUI::SApplication::ResolveText(L"@string/net_status_3").c_str()));
             EXPECT_FALSE(record->IsNetworkProbeDone());
             dlg.PostMessage(WM_CLOSE);
         }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(result, 2);
}

TEST_F(DeviceCheckTest, WithoutSpeakersTheEndPageFollowsAtOnceAndTheReportSaysSo) {
    WriteFacts(R"({"speakers": [], "microphones": [{"id": "m", "name": "Mic"}], "cameras": [{"id": "c"}]})");
    size_t reportsBefore = WaitReports(0).size();
    CScriptedCheckDlg dlg;
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); }, [&] { dlg.Click(L"btn_docheck"); }},
        {"end", [&] { return dlg.Page() == 5; },
         [&] {
             EXPECT_TRUE(dlg.Visible(L"endErrorWnd"));
             EXPECT_FALSE(dlg.Visible(L"endOkWnd"));
             EXPECT_EQ(dlg.GetResult(CDeviceCheckDlg::kSlotMicrophone).state, 0);
             EXPECT_EQ(
                 dlg.Text(L"microphoneStatus"),
                 L"(" +
                     std::wstring(SOUI::SApplication::ResolveText(L"@string/device_status_nocheck").c_str()) +
                     L")");
             // On the end page the close button closes.
             EXPECT_TRUE(dlg.Click(L"btn_close"));
         }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(Config()->GetDeviceChecked());
    std::vector<std::string> reports = WaitReports(reportsBefore + 1);
    ASSERT_EQ(reports.size(), reportsBefore + 1);
    JsonPtr report(cJSON_Parse(reports.back().c_str()), &cJSON_Delete);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(State(report.get(), "speaker"), 2);
    EXPECT_EQ(Member(report.get(), "speaker", "desc"), Utf8Text(L"@string/device_post_no_speak"));
    EXPECT_EQ(State(report.get(), "microphone"), 0);
    EXPECT_EQ(State(report.get(), "camera"), 0);
    EXPECT_EQ(State(report.get(), "network"), 0);
}

TEST_F(DeviceCheckTest, UnrecognisedSpeechFailsTheMicrophoneAndSkippingEndsTheCheck) {
    WriteFacts(kOneOfEach);
    SetSpeechText("");
    CScriptedCheckDlg dlg;
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); }, [&] { dlg.Click(L"btn_docheck"); }},
        {"speaker", [&] { return dlg.Page() == 1 && dlg.Visible(L"btn_device_speaker_ok"); },
         [&] { dlg.Click(L"btn_device_speaker_ok"); }},
        {"record",
         [&] {
             return dlg.Page() == 2 && dlg.Visible(L"btn_device_microphone_open") &&
                    !dlg.FindChildByName(L"btn_device_microphone_open")->IsDisabled(TRUE);
         },
         [&] { dlg.Click(L"btn_device_microphone_open"); }},
        {"failed", [&] { return dlg.Visible(L"btn_device_mic_no"); },
         [&] {
             EXPECT_EQ(dlg.Text(L"microphoneCheckRecord"), L"识别失败");
             EXPECT_TRUE(dlg.Visible(L"mic_rec_fail"));
             EXPECT_TRUE(dlg.Visible(L"btn_device_mic_ok"));
             EXPECT_TRUE(dlg.Click(L"btn_device_mic_no"));
         }},
        {"end", [&] { return dlg.Page() == 5; }, [&] { dlg.Click(L"btn_deviceErrorEnd"); }},
        // Again from the speaker page, then the quit tip closes the check.
        {"again", [&] { return dlg.Page() == 1 && dlg.Visible(L"btn_device_speaker_ok"); },
         [&] {
             EXPECT_EQ(dlg.GetResult(CDeviceCheckDlg::kSlotMicrophone).state, 0);
             EXPECT_TRUE(dlg.Click(L"btn_close"));
             ASSERT_NE(dlg.GetTipWnd(), nullptr);
             EXPECT_TRUE(dlg.GetTipWnd()->FindChildByName(L"deviceTipWnd")->IsVisible(TRUE));
             EXPECT_TRUE(SOUI::SUiDriver::Click(dlg.GetTipWnd(), L"btn_test_break"));
         }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Config()->GetMicrophoneId(), "");
}

}  // namespace
}  // namespace devtest

namespace devtest {
namespace {

bool StartToCamera(CScriptedCheckDlg& dlg) {
    return dlg.Click(L"btn_docheck");
}

int EngineRenderType() {
    int value = -1;
    agora::rtc::AParameter parameter(CAgoraEngine::GetRtcEngine());
    if (parameter.get() == nullptr || parameter->getInt("che.video.renderer.type", value) != 0) {
        return -1;
    }
    return value;
}

// Welcome, speaker and microphone passed: the steps up to the camera page.
std::vector<Step> UpToCamera(CScriptedCheckDlg& dlg) {
    return {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); }, [&] { StartToCamera(dlg); }},
        {"speaker", [&] { return dlg.Page() == 1 && dlg.Visible(L"btn_device_speaker_ok"); },
         [&] { dlg.Click(L"btn_device_speaker_ok"); }},
        {"record",
         [&] {
             return dlg.Page() == 2 && dlg.Visible(L"btn_device_microphone_open") &&
                    dlg.Enabled(L"btn_device_microphone_open");
         },
         [&] { dlg.Click(L"btn_device_microphone_open"); }},
    };
}

TEST_F(DeviceCheckTest, NoFaceTimesOutAtTheFifthExpiryAndRetryCountsFromFiveAgain) {
    WriteFacts(kOneOfEach);
    SetFaceCount(0);  // answers without a face only change the advice
    size_t reportsBefore = WaitReports(0).size();
    CScriptedCheckDlg dlg;
    int expiries = 0;
    dlg.onMessage = [&](UINT message, WPARAM id) {
        if (message == WM_TIMER && id == CDeviceCheckDlg::kTimerFaceCountDown) {
            ++expiries;
        }
    };
    dlg.steps = UpToCamera(dlg);
    dlg.steps.push_back({"camera", [&] { return dlg.Page() == 3 && dlg.Visible(L"face_time_text"); },
                         [&] {
                             EXPECT_EQ(dlg.Text(L"face_time_text"), L"5s");
                             EXPECT_EQ(EngineRenderType(), 8);
                             // GDI while the preview runs: restarted with 9, and 9 stored.
                             EXPECT_TRUE(dlg.Click(L"rdRendTypeGDI"));
                             EXPECT_EQ(EngineRenderType(), 9);
                             EXPECT_EQ(Config()->GetVideoRenderType(), 9);
                             EXPECT_FALSE(dlg.FindChildByName(L"rdRendTypeD2D")->IsChecked());
                             // On the real clock until a frame has reached the services,
                             // however busy the machine; then the countdown runs fast again.
                             KesClock::SetScaleForTesting(1);
                         }});
    dlg.steps.push_back(
        {"face asked", [&] { return FaceRequests() > 0; }, [] { KesClock::SetScaleForTesting(10); }});
    dlg.steps.push_back(
        {"timed out", [&] { return dlg.Visible(L"btn_device_camera_retry"); },
         [&] {
             EXPECT_EQ(expiries, 5);
             EXPECT_TRUE(dlg.Visible(L"face_rec_lost"));
             EXPECT_FALSE(dlg.Visible(L"cramera_previewWnd"));
             EXPECT_EQ(
                 dlg.GetResult(CDeviceCheckDlg::kSlotCamera).adviceText,
                 std::wstring(
                     SOUI::SApplication::ResolveText(L"@string/device_post_camera_rec_timeout").c_str()));
             EXPECT_TRUE(dlg.Click(L"btn_device_camera_retry"));
             EXPECT_EQ(dlg.Text(L"face_time_text"), L"5s");
             EXPECT_TRUE(dlg.Visible(L"face_time_text"));
             EXPECT_TRUE(dlg.FindChildByName(L"rdRendTypeGDI")->IsChecked());
         }});
    dlg.steps.push_back({"timed out again", [&] { return dlg.Visible(L"btn_device_camera_retry"); },
                         [&] {
                             // Left by closing: the camera was not checked, with the time-out advice.
                             EXPECT_TRUE(dlg.Click(L"btn_close"));
                             EXPECT_TRUE(SOUI::SUiDriver::Click(dlg.GetTipWnd(), L"btn_test_break"));
                         }});
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(result, 2);
    EXPECT_GE(FaceRequests(), 1u);
    std::vector<std::string> reports = WaitReports(reportsBefore + 1);
    ASSERT_EQ(reports.size(), reportsBefore + 1);
    JsonPtr report(cJSON_Parse(reports.back().c_str()), &cJSON_Delete);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(State(report.get(), "camera"), 0);
    EXPECT_EQ(Member(report.get(), "camera", "desc"), Utf8Text(L"@string/device_post_camera_rec_timeout"));
    EXPECT_EQ(State(report.get(), "microphone"), 1);
}

TEST_F(DeviceCheckTest, SeveralDevicesAreListedOnceByNameAndNothingRunsUntilOneIsChosen) {
    WriteFacts(R"json({"speakers": [{"id": "s1", "name": "Speakers"}, {"id": "s2", "name": "Speakers"}],
        "microphones": [{"id": "m1", "name": "USB Mic"}, {"id": "m2", "name": "USB Mic"}, {"id": "m3", "name": "Array"}],
        "cameras": [{"id": "c1", "name": "Front"}, {"id": "c2", "name": "Rear"}]})json");
    CScriptedCheckDlg dlg;
    auto combo = [&](const wchar_t* name) {
        return SOUI::sobj_cast<SOUI::SComboBox>(dlg.FindChildByName(name));
    };
    dlg.steps = {
        {"welcome", [&] { return dlg.Visible(L"btn_docheck"); }, [&] { dlg.Click(L"btn_docheck"); }},
        {"speakers", [&] { return dlg.Page() == 1 && dlg.Visible(L"speak_combox"); },
         [&] {
             EXPECT_EQ(combo(L"speak_combox")->GetCount(), 2);  // the speaker list keeps both
             EXPECT_FALSE(dlg.Visible(L"btn_device_speaker_ok"));
             EXPECT_TRUE(SOUI::SUiDriver::SelectItem(&dlg, L"speak_combox", 1));
             EXPECT_EQ(dlg.Text(L"speaker_combox_defaut"), L"Speakers");
             EXPECT_TRUE(dlg.Click(L"btn_device_speaker_ok"));
         }},
        {"microphones", [&] { return dlg.Page() == 2 && dlg.Visible(L"Microphone_combox"); },
         [&] {
             ASSERT_EQ(combo(L"Microphone_combox")->GetCount(), 2);
             EXPECT_EQ(combo(L"Microphone_combox")->GetLBText(1), SOUI::SStringW(L" Array"));
             EXPECT_FALSE(dlg.Enabled(L"btn_device_microphone_open"));
             EXPECT_EQ(dlg.Text(L"Microphone_text"), L"请选择麦克风");
             EXPECT_TRUE(SOUI::SUiDriver::SelectItem(&dlg, L"Microphone_combox", 1));
             EXPECT_EQ(dlg.Text(L"Microphone_text"), L"Array");
             EXPECT_TRUE(dlg.Click(L"btn_device_microphone_open"));
         }},
        {"cameras", [&] { return dlg.Page() == 3 && dlg.Visible(L"camera_combox"); },
         [&] {
             EXPECT_EQ(dlg.Text(L"camera_text"), L"请选择摄像设备");
             EXPECT_FALSE(dlg.Visible(L"face_time_text"));
             ASSERT_NE(dlg.GetCameraCover(), nullptr);
             EXPECT_TRUE(dlg.GetCameraCover()->FindChildByName(L"device_carmea_bk")->IsVisible());
             KesClock::SetScaleForTesting(1);
             EXPECT_TRUE(SOUI::SUiDriver::SelectItem(&dlg, L"camera_combox", 1));
             EXPECT_TRUE(dlg.Visible(L"face_time_text"));
             EXPECT_FALSE(dlg.Enabled(L"camera_combox"));
         }},
        {"network", [&] { return dlg.Page() == 4; },
         [&] {
             KesClock::SetScaleForTesting(10);
             dlg.PostMessage(WM_CLOSE);
         }},
    };
    INT_PTR result = 0;
    ASSERT_TRUE(dlg.Run(result));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Config()->GetSpeakerId(), "s2");
    EXPECT_EQ(Config()->GetMicrophoneId(), "m3");
    EXPECT_EQ(Config()->GetCameraId(), "c2");
}

TEST_F(DeviceCheckTest, AFaceAnswerThatComesAfterTheCloseReachesNoDialog) {
    WriteFacts(kOneOfEach);
    StallFaceAnswers();
    {
        CScriptedCheckDlg dlg;
        dlg.steps = UpToCamera(dlg);
        // The face search runs on the real clock: its first frame must reach
        // the services before the countdown ends, however busy the machine.
        dlg.steps.push_back(
            {"camera", [&] { return dlg.Page() == 3; }, [] { KesClock::SetScaleForTesting(1); }});
        dlg.steps.push_back({"face asked", [&] { return dlg.Page() == 3 && FaceRequests() > 0; },
                             [&] {
                                 EXPECT_TRUE(dlg.Click(L"btn_close"));
                                 EXPECT_TRUE(SOUI::SUiDriver::Click(dlg.GetTipWnd(), L"btn_test_break"));
                             }});
        INT_PTR result = 0;
        ASSERT_TRUE(dlg.Run(result));
        EXPECT_EQ(result, 2);
    }
    // The held answer now reaches the library, whose callback the dialog
    // cleared; a frame queued after it shows that the worker went past it.
    size_t asked = FaceRequests();
    cloudtest::CFaceRecorder recorder;
    IntelligenceFacePlugin::SetFaceCallBack(&recorder);
    ReleaseFaceAnswers();
    std::vector<unsigned char> frame(16 * 16 + 2 * 8 * 8, 128);
    IntelligenceFacePlugin::AddFaceItemAndRun(DeviceCheckFile("1.jpg").c_str(), frame.data(), 100, 16, 16);
    ASSERT_TRUE(recorder.WaitFor(1));
    if (FaceRequests() <= asked) {
        ASSERT_TRUE(recorder.WaitFor(2));  // the first was the held answer
    }
    IntelligenceFacePlugin::SetFaceCallBack(nullptr);
    EXPECT_GT(FaceRequests(), asked);
}

}  // namespace
}  // namespace devtest
