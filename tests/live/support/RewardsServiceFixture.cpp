#include "RewardsServiceFixture.h"

#include <cstdlib>

#include "CAgoraUser.h"
#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CExcitationDataManager.h"
#include "CResourcesCacheManager.h"
#include "CTempFolder.h"
#include "EnvConfig.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "UsAnimationInfo.h"

namespace rewardstest {

CPictureService::CPictureService() {
    m_server.Raw().Get(R"(/(pic|missing|empty|stall)/(.*))", [this](const httplib::Request& request,
                                                                    httplib::Response& response) {
        std::string kind = request.matches[1];
        std::string condition = request.get_header_value("If-Modified-Since");
        std::string expected;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_hits[request.path];
            if (!condition.empty()) {
                m_conditions.push_back(condition);
            }
            expected = m_expected;
        }
        if (kind == "missing") {
            response.status = 404;
            return;
        }
        if (kind == "stall") {
            m_release.Wait();
        }
        if (!condition.empty() && condition == expected) {
            response.status = 304;
            return;
        }
        response.set_header("Last-Modified", "Sun, 06 Nov 2026 08:49:37 GMT");
        response.set_content(kind == "empty" ? std::string() : "PIC:" + request.path, "image/png");
    });
    m_server.Start();
}

CPictureService::~CPictureService() {
    m_release.Open();
    m_server.Stop();
}

void CPictureService::ExpectIfModifiedSince(const std::string& date) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_expected = date;
}

int CPictureService::Hits(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hits[path];
}

std::vector<std::string> CPictureService::IfModifiedSince() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_conditions;
}

namespace {

// Records "<message> <uid> [mode count|path]" and frees the records as the
// live window does.
bool WriteRewardsMessage(kestest::CLineWindow& self, UINT message, WPARAM wParam, LPARAM lParam) {
    std::string uid = std::to_string(static_cast<uint32_t>(wParam));
    if (message >= 1210 && message <= 1212) {
        std::unique_ptr<UsAnimationInfo> info(reinterpret_cast<UsAnimationInfo*>(lParam));
        self.Add(std::to_string(message) + " " + uid + " " + std::to_string(info->nMode) + " " +
                 UnicodeToUtf8(info->strLocalPicPath) + "|" + UnicodeToUtf8(info->strComment));
        return true;
    }
    if (message == 1213) {
        std::unique_ptr<UsBlocksInfo> info(reinterpret_cast<UsBlocksInfo*>(lParam));
        self.Add("1213 " + uid + " " + std::to_string(info->nDuration) + " " +
                 std::to_string(static_cast<int>(info->dCount)) + " " + UnicodeToUtf8(info->strDescription));
        return true;
    }
    if (message >= 1214 && message <= 1216) {
        self.Add(std::to_string(message) + " " + uid);
        return true;
    }
    return false;
}

// Notices still queued when the window goes carry records (a worker's
// notice can come just before the end of a test): freed as the live window
// would, without a line.
void FreeQueuedNotices(HWND window) {
    MSG pending;
    while (PeekMessageW(&pending, window, 1210, 1213, PM_REMOVE)) {
        if (pending.message == 1213) {
            delete reinterpret_cast<UsBlocksInfo*>(pending.lParam);
        } else {
            delete reinterpret_cast<UsAnimationInfo*>(pending.lParam);
        }
    }
}

}  // namespace

CRewardsWindow::CRewardsWindow() : kestest::CLineWindow(&WriteRewardsMessage, &FreeQueuedNotices) {}

void RewardsFixture::SetUpTestSuite() {
    static kestest::CTempFolder folder("kes-rewards");
    static std::string root = folder.Path().string();
    setenv("HOME", root.c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
}

void RewardsFixture::SetUp() {
    m_service.reset(new resttest::CRestService());
    m_pictures.reset(new CPictureService());
    setenv("KES_ApiScheme", "http", 1);
    std::string host = "127.0.0.1:" + std::to_string(m_service->Port());
    setenv("KES_ApiHostTest", host.c_str(), 1);
    setenv("KES_DefaultMedalUrlTest", m_pictures->Url("/pic/default_medal.png").c_str(), 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
    m_window.reset(new CRewardsWindow());
    SControlCenter* center = SControlCenter::Create(L"startType=mainstartup,identity=0,fileVersion=1.0.0.1,");
    CDataCenter* data = center->GetDataCenter();
    data->SetMainHwnd(m_window->Window());
    data->SetUid(kOwnUid);
    data->SetTeacherUid(7);
    CAgoraUser* own = new CAgoraUser(kOwnUid, L"Ann", 0);
    data->AddUser(own);
    own->Release();
    CExcitationDataManager::Create()->Init();
    CExcitationDataManager::GetInstance()->SetOpenFlags(15);
}

void RewardsFixture::TearDown() {
    SControlCenter::Destroy();
    CExcitationDataManager::DestroyForTesting();
    m_window.reset();
    m_pictures.reset();
    m_service.reset();
    unsetenv("KES_DefaultMedalUrlTest");
    CAppSettings::ResetForTesting();
}

}  // namespace rewardstest
