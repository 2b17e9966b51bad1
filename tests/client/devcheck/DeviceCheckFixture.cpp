#include "DeviceCheckFixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "AgoraAccounts.h"
#include "CAgoraEngine.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CDeviceCheckData.h"
#include "CLessonService.h"
#include "CLoginLogic.h"
#include "CRtcNetBroker.h"
#include "CTempFolder.h"
#include "EnvConfig.h"
#include "CAppSettings.h"
#include "IResProvider.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "PrivateBus.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "STabCtrl.h"
#include "SUiDriver.h"

namespace devtest {

namespace {

// Everything that lives for the whole program.
class CEnvironment : public testing::Environment {
public:
    // The order matters: environment variables and folders come first, then the servers whose
    // addresses go into the configuration, then the broker, which needs an id from that
    // configuration, and last the UI and control centre. A failed ASSERT leaves this method at
    // once; googletest then skips the tests but still calls TearDown.
    void SetUp() override {
        kestest::UsePrivateBus();
        root.reset(new kestest::CTempFolder());
        setenv("TMPDIR", root->Path().string().c_str(), 1);
        setenv("KES_REGISTRY_FILE", (root->Path().string() + "/registry.json").c_str(), 1);
        std::filesystem::create_directories(root->Path().string() + "/DeviceCheck");
        CDeviceCheckData::GetInstance()->SetDeviceCheckDirForTesting(
            KesWin32::Utf8ToWide(root->Path().string() + "/DeviceCheck/"));

        // The recognition services.
        cloud.reset(new cloudtest::CCloudTestServer());
        // Each request, recorded before its handler runs, wakes the dialog
        // whose script may wait for it.
        cloud->On("/asr", [this](const cloudtest::Request&, httplib::Response& response) {
            WakeScript();
            std::lock_guard<std::mutex> guard(lock);
            if (speechText.empty()) {
                response.set_content(R"({"status":40000001,"message":"no speech"})", "application/json");
            } else {
                // The text is pasted into the JSON unescaped, so a test's speech text must not
                // contain quotes or backslashes.
                response.set_content(R"({"status":20000000,"result":")" + speechText + "\"}",
                                     "application/json");
            }
        });
        cloud->On("/face", [this](const cloudtest::Request&, httplib::Response& response) {
            WakeScript();
            bool stall;
            {
                std::lock_guard<std::mutex> guard(lock);
                // The flag is copied and the lock dropped before stalling, because
                // ReleaseFaceAnswers needs the lock to clear the flag before it calls Release.
                stall = stallFace;
            }
            if (stall) {
                cloud->Stall();
            }
            // The lock is taken anew after the stall, so a face count changed in the meantime is
            // the one answered.
            std::lock_guard<std::mutex> guard(lock);
            response.set_content(R"({"errno":0,"face_num":)" + std::to_string(faces) + "}",
                                 "application/json");
        });
        std::string base = cloud->BaseUrl();
        // Both configurations send the client on to the cloud server, so that server must exist
        // before its base address is read here.
        speechConfig =
            R"({"code":0,"data":{"CurrentConfing":"1","AliConfigdata":{"AppKey":"key","AppToken":"token",)"
            R"("Url":")" +
            base + R"(/asr"}}})";
        faceConfig = R"({"code":0,"data":{"CurrentConfing":1,"AliConfigdata":{"AccessKeyId":"id",)"
                     R"("AccessKeySecret":"s","path":"/face","timestamp":1700000000000,"Url":")" +
                     base + R"(/face"}}})";

        // The lesson service; a test may answer the speech configuration
        // itself for a while.
        kestest::LessonServiceOptions options;
        options.speechConfig = speechConfig;
        options.faceConfig = faceConfig;
        service.reset(
            new kestest::CLessonService(options, [this](const std::string&) { changed.notify_all(); }));
        http.reset(new kestest::CLoopbackHttpServer());
        // httplib tries handlers in the order they were added, so adding this one before
        // service->Register gives it precedence for its path.
        http->Raw().Post("/api/c/device/getSpeechRecConfig", [this](const httplib::Request& request,
                                                                    httplib::Response& response) {
            {
                // A held answer never comes: the client gives up at its bound.
                std::unique_lock<std::mutex> guard(lock);
                if (holdSpeech) {
                    // Waiting gives up the lock, so HoldSpeechConfig(false) can get in and end the
                    // wait. The handler then returns without a body. The time limit keeps a server
                    // thread from waiting forever.
                    changed.wait_for(guard, std::chrono::seconds(30), [this] { return !holdSpeech; });
                    return;
                }
                // Counts down per request: after FailSpeechConfig(2, text) two requests get the
                // text and the third gets the normal configuration. A held request returns earlier
                // and uses up no failure.
                if (failSpeech > 0) {
                    --failSpeech;
                    response.set_content(failText, "application/json");
                    return;
                }
            }
            (void)request;
            // Read without the lock, which is fine because the string is assigned before the
            // server starts and not changed afterwards.
            response.set_content(speechConfig, "application/json");
        });
        service->Register(http->Raw());
        http->Start();
        service->SetBaseUrl(http->Host());
        // The address must be in the environment before the settings are reset and InitEnvConfig
        // runs, or they could not pick it up.
        setenv("KES_ApiScheme", "http", 1);
        setenv("KES_ApiHostTest", ("127.0.0.1:" + std::to_string(http->Port())).c_str(), 1);
        CAppSettings::ResetForTesting();
        InitEnvConfig(false);

        // The broker, with the test channel's account of the check's application.
        broker.reset(new KesRtcNet::CRtcNetBroker());
        const std::string& appId = g_EnvConfig.strSecondAppId;
        ASSERT_FALSE(appId.empty());
        ASSERT_TRUE(AddAgoraAccount(*broker, appId, 0, appId));
        ASSERT_TRUE(broker->Start());

        // The UI over the program's resources and the control centre.
        app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
        SOUI::IResProvider* res = nullptr;
        ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
        std::wstring dir = KesWin32::Utf8ToWide(std::string(KES_SOURCE_DIR) + "/res");
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res);
        // Gives up the reference obtained from CreateResProvider; from here on the provider is
        // reached through the application's manager.
        res->Release();
        ASSERT_NE(nullptr, SControlCenter::Create());
        CLoginLogic* login = SControlCenter::GetInstance()->GetLoginLogic();
        login->WaitClientFacts();
        // The configuration file lies in the temporary folder, so it goes away with that folder.
        configFile = root->Path().string() + "/config.dat";
        login->GetConfig()->LoadFile(KesWin32::Utf8ToWide(configFile));
        // Picks the participant whose key, token and secret the client will use, so its requests
        // come from someone the lesson service knows. If several had this role, the last would
        // win.
        for (const kestest::LessonParticipant& who : service->Participants()) {
            if (who.role == "student1") {
                student = who;
            }
        }
        CDataCenter* data = SControlCenter::GetInstance()->GetDataCenter();
        data->SetUserKey(KesWin32::Utf8ToWide(student.userKey).c_str());
        data->SetToken(KesWin32::Utf8ToWide(student.token));
        data->SetSecret(KesWin32::Utf8ToWide(student.secret).c_str());
        data->SetFileVersion(L"2.1.0.5");
    }

    // Takes things down from the client side to the server side: control centre, engine and
    // application go before the broker and servers they may still talk to, and the temporary
    // folder goes last. The null check covers a SetUp that stopped before the control centre was
    // created.
    void TearDown() override {
        SControlCenter* center = SControlCenter::GetInstance();
        if (center != nullptr) {
            center->Exit();
        }
        SControlCenter::Destroy();
        CAgoraEngine::ReleaseEngine();
        delete app;
        app = nullptr;
        broker.reset();
        // The server stops before the service is destroyed, since its handlers were registered by
        // that service and also use this object's members.
        http->Stop();
        http.reset();
        service.reset();
        cloud.reset();
        root.reset();
    }

    std::unique_ptr<kestest::CTempFolder> root;
    std::unique_ptr<cloudtest::CCloudTestServer> cloud;
    std::unique_ptr<kestest::CLessonService> service;
    std::unique_ptr<kestest::CLoopbackHttpServer> http;
    std::unique_ptr<KesRtcNet::CRtcNetBroker> broker;
    SOUI::SApplication* app = nullptr;
    kestest::LessonParticipant student;
    std::string configFile;
    std::string speechConfig, faceConfig;

    // Guards the answer settings below, from speechText to failText, which tests write while
    // server threads read them.
    std::mutex lock;
    // Signalled both when the lesson service calls back and when a hold changes, so a waiter must
    // recheck its own condition.
    std::condition_variable changed;
    std::string speechText = "你好";
    int faces = 1;
    int failSpeech = 0;
    bool stallFace = false;
    bool holdSpeech = false;
    std::string failText;
};

// Runs during static initialisation, which registers the environment before the tests start.
// googletest takes ownership of the object. Its members are filled in SetUp, so use them from
// running tests, not from other static initialisers.
CEnvironment* const g_env = static_cast<CEnvironment*>(testing::AddGlobalTestEnvironment(new CEnvironment()));

}  // namespace

// ---- the fixture --------------------------------------------------------------------

void DeviceCheckTest::SetUp() {
    KesClock::SetScaleForTesting(10);
    CDeviceCheckData::GetInstance()->ResetFaceCheck();
    CDeviceCheckData::GetInstance()->ResetNetworkSamples();
    SetSpeechText("你好");
    SetFaceCount(1);
    // The configuration belongs to the control centre and lasts for the whole program, so ids
    // saved by one test must be reset for the next.
    std::shared_ptr<CConfigIni> config = SControlCenter::GetInstance()->GetLoginLogic()->GetConfig();
    config->SetSpeakerId("");
    config->SetMicrophoneId("");
    config->SetCameraId("");
    config->SetDeviceChecked(false);
    config->SetVideoRenderType(0);
}

void DeviceCheckTest::TearDown() {
    // Frees a handler that is still waiting, so the next test gets speech configurations again.
    HoldSpeechConfig(false);
    KesClock::SetScaleForTesting(1);
    unsetenv("KES_MACHINE_FACTS");
}

void DeviceCheckTest::WriteFacts(const std::string& json) {
    // The test's name keeps the files of different tests apart. It comes from the running test, so
    // call this from within one.
    std::string path = g_env->root->Path().string() + "/facts-" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // variable points to it.
    std::ofstream(path) << json;
    setenv("KES_MACHINE_FACTS", path.c_str(), 1);
}

void DeviceCheckTest::SetSpeechText(const std::string& text) {
    std::lock_guard<std::mutex> guard(g_env->lock);
    g_env->speechText = text;
}

void DeviceCheckTest::SetFaceCount(int faces) {
    std::lock_guard<std::mutex> guard(g_env->lock);
    g_env->faces = faces;
}

void DeviceCheckTest::HoldSpeechConfig(bool hold) {
    {
        std::lock_guard<std::mutex> guard(g_env->lock);
        g_env->holdSpeech = hold;
    }
    // Notified after the lock is released, so the woken handler can take it straight away.
    g_env->changed.notify_all();
}

void DeviceCheckTest::StallFaceAnswers() {
    std::lock_guard<std::mutex> guard(g_env->lock);
    // Stays in force until ReleaseFaceAnswers is called; neither SetUp nor TearDown clears it.
    g_env->stallFace = true;
}

void DeviceCheckTest::ReleaseFaceAnswers() {
    {
        std::lock_guard<std::mutex> guard(g_env->lock);
        // Cleared before Release; the other way round, a request arriving in between could still
        // see the flag and stall after the release.
        g_env->stallFace = false;
    }
    g_env->cloud->Release();
}

// The server lives as long as the program, so compare with a count taken earlier in the test
// instead of expecting to start from zero.
size_t DeviceCheckTest::FaceRequests() {
    size_t count = 0;
    for (const cloudtest::Request& request : g_env->cloud->Requests()) {
        count += request.path == "/face" ? 1 : 0;
    }
    return count;
}

void DeviceCheckTest::FailSpeechConfig(int count, const std::string& text) {
    std::lock_guard<std::mutex> guard(g_env->lock);
    g_env->failSpeech = count;
    g_env->failText = text;
}

// Waits until at least count device check reports have arrived, those of earlier tests included.
// After 20 seconds it returns what is there, so the caller must check the size.
std::vector<std::string> DeviceCheckTest::WaitReports(size_t count) {
    // Runs while the wait holds g_env->lock, so it must not take that lock itself.
    auto reports = [] {
        std::vector<std::string> bodies;
        for (const kestest::ClientReport& report : g_env->service->ClientReports()) {
            if (report.path == "/api/c/device/deviceCheckReport") {
                bodies.push_back(report.body);
            }
        }
        return bodies;
    };
    std::unique_lock<std::mutex> guard(g_env->lock);
    g_env->changed.wait_for(guard, std::chrono::seconds(20), [&] { return reports().size() >= count; });
    return reports();
}

std::string DeviceCheckTest::DeviceCheckFile(const char* name) const {
    return g_env->root->Path().string() + "/DeviceCheck/" + name;
}

}  // namespace devtest

namespace devtest {

// Call this after the fixture's SetUp, which resets both ids.
void DeviceCheckTest::SaveIds(const std::string& microphone, const std::string& camera) {
    std::shared_ptr<CConfigIni> config = SControlCenter::GetInstance()->GetLoginLogic()->GetConfig();
    config->SetMicrophoneId(microphone);
    config->SetCameraId(camera);
}

}  // namespace devtest
