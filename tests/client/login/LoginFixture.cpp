#include "LoginFixture.h"

#include <cstdio>
#include <cstdlib>

#include "CAppPaths.h"
#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "CUILogic.h"
#include "EnvConfig.h"
#include "IResProvider.h"
#include "SApplication.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "PrivateBus.h"
#include "SControlCenter.h"

namespace logintest {

namespace {

// The UI over the program's own resources, for the windows and the texts.
class CUiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CAppPaths::GetInstance();
        m_app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
        SOUI::IResProvider* res = nullptr;
        ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
        std::wstring dir = KesWin32::Utf8ToWide(KES_RES_DIR);
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        m_app->GetResProviderMgr()->AddResProvider(res);
        res->Release();
    }
    void TearDown() override { delete m_app; }

private:
    SOUI::SApplication* m_app = nullptr;
};

::testing::Environment* const g_uiEnvironment = ::testing::AddGlobalTestEnvironment(new CUiEnvironment());

}  // namespace

void LoginTest::SetUp() {
    kestest::UsePrivateBus();
    // The saved logins and the configuration lie beside the program: each
    // test starts without them (the executable's tests run one at a time).
    std::remove(KesWin32::WideToUtf8(CAppPaths::GetInstance().GetLoginFile()).c_str());
    std::remove(KesWin32::WideToUtf8(CAppPaths::GetInstance().GetConfigFile()).c_str());

    kestest::LessonServiceOptions options;
    Configure(options);
    m_service.reset(new kestest::CLessonService(options, [this](const std::string& line) {
        std::lock_guard<std::mutex> guard(m_linesLock);
        m_lines.push_back(line);
    }));
    m_service->Register(m_server.Raw());
    m_server.Start();
    m_service->SetBaseUrl(m_server.Host());
    setenv("KES_ApiScheme", "http", 1);
    setenv("KES_ApiHostTest", ("127.0.0.1:" + std::to_string(m_server.Port())).c_str(), 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
    m_log.reset(new Loglane::CCaptureSink());

    SControlCenter* center = SControlCenter::Create();
    ASSERT_NE(center, nullptr);
    m_window.reset(new CRecordingWindow());
    center->GetUILogic()->SetCurrentWndForTesting(m_window->Handle());
    center->GetLoginLogic()->WaitClientFacts();
}

void LoginTest::TearDown() {
    KesClock::SetScaleForTesting(1);
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        center->GetUILogic()->SetCurrentWndForTesting(nullptr);
        center->Exit();
    }
    SControlCenter::Destroy();
    m_window.reset();
    m_server.Stop();
    // No credential or password of the run in any log line.
    if (m_log != nullptr && m_service != nullptr) {
        for (const std::string& line : m_log->Lines()) {
            for (const kestest::LessonParticipant& who : m_service->Participants()) {
                EXPECT_EQ(line.find(who.password), std::string::npos) << line;
                EXPECT_EQ(line.find(who.secret), std::string::npos) << line;
                EXPECT_EQ(line.find(who.refreshSecret), std::string::npos) << line;
            }
        }
    }
    m_log.reset();
}

const kestest::LessonParticipant& LoginTest::Who(const std::string& role) const {
    for (const kestest::LessonParticipant& who : m_service->Participants()) {
        if (who.role == role) {
            return who;
        }
    }
    throw std::runtime_error("no " + role);
}

SeenMessage LoginTest::Await(UINT message, const std::function<void()>& action) {
    m_window->Clear();
    action();
    EXPECT_TRUE(PumpUntil([&] { return m_window->Count(message) > 0; })) << message;
    for (const SeenMessage& seen : m_window->Messages()) {
        if (seen.message == message) {
            return seen;
        }
    }
    return SeenMessage();
}

std::unique_ptr<CLoginInfo> LoginTest::SavedLogins() const {
    std::unique_ptr<CLoginInfo> info(new CLoginInfo());
    info->LoadFile(CAppPaths::GetInstance().GetLoginFile());
    return info;
}

bool LoginTest::WaitForAnswers(size_t count) {
    return PumpUntil([&] {
        size_t dispatched = 0;
        for (const std::string& line : m_log->Lines()) {
            dispatched += line.find("CWebRequestUtil::DispatchResponse") != std::string::npos ? 1 : 0;
        }
        return dispatched >= count;
    });
}

std::vector<std::string> LoginTest::ServiceLines() {
    std::lock_guard<std::mutex> guard(m_linesLock);
    return m_lines;
}

}  // namespace logintest
