// The live window's page calls over the real broker: the whiteboard's and
// the slides' pages, real pages in the browser engine, call the client, and
// a student in a program of his own reads what the class hears, in order,
// through the session's real signalling channel.
#include <windows.h>

#include "SCefPluginWrap.h"

#include "../session/BrokerParticipant.h"
#include "AgoraSigAccounts.h"
#include "CAgoraUser.h"
#include "CAppSettings.h"
#include "CCaptureSink.h"
#include "CExcitationDataManager.h"
#include "CLiveDlg.h"
#include "LiveUiApp.h"
#include "CLiveLoadingDlg.h"
#include "CLoginLogic.h"
#include "CLoopbackHttpServer.h"
#include "CPluginTabPage.h"
#include "CRtcNetBroker.h"
#include "CSouiRealWndHandler.h"
#include "CWindowEnumerator.h"
#include "CefProcess.h"
#include "CefTestLoop.h"
#include "CefWndEvents.h"
#include "EnvConfig.h"
#include "KesClock.h"
#include "PrivateBus.h"
#include "RegisterLiveUiClasses.h"
#include "RtcRoomInfo.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "SPluginPageContainer.h"
#include "SRealWnd.h"
#include "StartedProcesses.h"
#include "souistd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

const std::string& g_busOfLiveWindowBrokerTest = kestest::UsePrivateBus();

const char kBrokerSigApp[] = "sig-app";
const char kBrokerRoom[] = "lesson-pages";
// The window's user teaches; the participant is a student.
const uint32_t kBrokerOwn = 100;
const uint32_t kBrokerStudent = 200;

class LiveWindowBrokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitCef());
        for (uint32_t uid : {kBrokerOwn, kBrokerStudent}) {
            std::string account = std::to_string(uid);
            ASSERT_TRUE(AddAgoraSigAccount(broker, kBrokerSigApp, account, "s" + account));
        }
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(student.Join(kBrokerStudent));

        // Pages whose script calls the client as soon as they load.
        http.Raw().Get(R"(/page/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            std::string name = req.matches[1];
            res.set_content(
                "<html><body><script>JsCallNativeFun('" + name + " says hi');</script></body></html>",
                "text/html");
        });
        // The window asks for a token refresh at once: refused here, and the
        // failure taken back once shown.
        http.Raw().Post("/api/user/encry",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        http.Start();
        setenv("KES_ApiScheme", "http", 1);
        setenv("KES_ApiHostTest", ("127.0.0.1:" + std::to_string(http.Port())).c_str(), 1);
        CAppSettings::ResetForTesting();
        InitEnvConfig(false);

        app = NewLiveUiApp();
        ASSERT_NE(nullptr, app);
        center = SControlCenter::Create(L"identity=1,");
        ASSERT_NE(nullptr, center);
        CExcitationDataManager::Create();
        CDataCenter* data = center->GetDataCenter();
        data->SetUid(kBrokerOwn);
        data->SetTeacherUid(kBrokerOwn);
        auto* own = new CAgoraUser(kBrokerOwn, L"Own User", true);
        data->AddUser(own);
        own->Release();
        SOUI::SetMessageBoxScript(
            [](HWND, const SOUI::SStringW&, const SOUI::SStringW&, UINT) { return IDOK; });
        session = center->GetLoginLogic();
        // The window installs its signalling handler and opens the callback
        // window; then the session's channels start, as the lesson does.
        live = std::make_unique<CLiveDlg>();
        ASSERT_NE(nullptr, live->Create(nullptr, 0, 0, 1280, 720));
        live->SendMessage(WM_INITDIALOG);
        ASSERT_TRUE(PumpUntil([&] { return log.Contains("CLiveDlg::onClassInfoError["); }));
        center->SetExitCode(0);
        live->GetStatusWnd()->SetBlocking(false);
        data->AddSignalInfo(SignalInfo{0, L"sig-app", "s" + std::to_string(kBrokerOwn), kBrokerRoom});
        session->StartSignal();
        ASSERT_TRUE(PumpUntil([&] {
            return log.Contains("CSignalMsgMgr::onSignalChannelJoined(") ||
                   log.Contains("CSignalMsgMgr::onSignalLoginFailed(") ||
                   log.Contains("CSignalMsgMgr::onSignalChannelJoinFailed(");
        }));
        ASSERT_TRUE(log.Contains("CSignalMsgMgr::onSignalChannelJoined("));
    }
    void TearDown() override {
        student.Leave();
        if (session != nullptr)
            session->ExitSignal();
        DestroyLiveWindow(live);
        SOUI::SetMessageBoxScript(nullptr);
        SControlCenter::Destroy();
        CExcitationDataManager::DestroyForTesting();
        CWindowEnumerator::GetInstance()->SetTargetWindow(nullptr);
        delete app;
        KesClock::SetScaleForTesting(1);
        kestest::EndStartedProcesses();
    }

    // Handles this thread's messages until done holds (at most 30 s real).
    bool PumpUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            MSG msg;
            if (KesGetMessageTimeout(&msg, 20) == KES_LOOP_MESSAGE)
                DispatchMessageW(&msg);
        }
        return true;
    }

    KesRtcNet::CRtcNetBroker broker;
    kestest::CBrokerParticipant student{kBrokerSigApp, kBrokerRoom};
    kestest::CLoopbackHttpServer http;
    SOUI::SApplication* app = nullptr;
    SControlCenter* center = nullptr;
    CLoginLogic* session = nullptr;
    std::unique_ptr<CLiveDlg> live;
    Loglane::CCaptureSink log;
};

// The page's data, as the student reads it.
std::string Data(const std::string& text) {
    cJSON* root = cJSON_Parse(text.c_str());
    const char* value =
        cJSON_GetStringValue(cJSON_GetObjectItem(cJSON_GetObjectItem(root, "opParam1"), "opParam2"));
    std::string data = value != nullptr ? value : "(none)";
    cJSON_Delete(root);
    return data;
}

TEST_F(LiveWindowBrokerTest,
       TheStudentReadsTheWhiteboardsDrawAndTheSlidesPageInOrderAndNothingFromAPlugInPage) {
    // The pages live in the lesson's view, which shows from here on.
    int heard = 0;
    KESTRIN::SPluginPageContainer* plugins = AddLessonNoticePages(*live, *app, http.Url("/page/"), heard);
    ASSERT_NE(nullptr, plugins);

    // Each page loads, and calls, once shown: the plug-in page between the
    // two built-in ones.
    auto show = [&](int id) {
        int before = heard;
        live->SelectItem(id);
        if (id == 2)
            plugins->SelectItem(1);
        return KesCefTesting::RunLoopUntil([&] { return heard > before; }, 30000);
    };
    ASSERT_TRUE(show(1));
    ASSERT_TRUE(show(2));
    ASSERT_TRUE(show(0));
    // A marker after them all: nothing of the plug-in page comes before it.
    session->SendUserState("mark");

    std::string texts[3];
    EXPECT_EQ("whiteBoard draw", student.Next(kBrokerOwn, &texts[0]));
    EXPECT_EQ("whiteboard says hi", Data(texts[0]));
    EXPECT_EQ("ppt goPage", student.Next(kBrokerOwn, &texts[1]));
    EXPECT_EQ("slides says hi", Data(texts[1]));
    EXPECT_EQ("userState -", student.Next(kBrokerOwn, &texts[2]));
}

}  // namespace
