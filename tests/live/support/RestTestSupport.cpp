#include "RestTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "CAppPaths.h"
#include "CAppSettings.h"
#include "CExcitationDataManager.h"
#include "EnvConfig.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace resttest {

CTempDataLock::CTempDataLock() {
    std::filesystem::path folder =
        std::filesystem::path(CAppPaths::GetInstance().GetTempDataFile()).parent_path();
    m_fd = open((folder / ".test-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
        flock(m_fd, LOCK_EX);
    }
}

CTempDataLock::~CTempDataLock() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

const char kToken[] = "tok-Zq81 &=+%é漢😀";
const char kSecret[] = "sec-Wm27 &=+%é漢😀";
const char kOssText[] = "oss-Pk93-accessKeySecret";

namespace {
const std::chrono::seconds kBound(15);
}

std::string SeenRequest::Header(const std::string& name) const {
    auto found = headers.find(name);
    return found != headers.end() ? found->second : std::string("<absent>");
}

std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& text) {
    auto decode = [](const std::string& in) {
        std::string out;
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] == '+') {
                out.push_back(' ');
            } else if (in[i] == '%' && i + 2 < in.size()) {
                out.push_back(static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(in[i]);
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string piece = text.substr(start, end - start);
        size_t eq = piece.find('=');
        if (!piece.empty() || end < text.size()) {
            pairs.emplace_back(decode(piece.substr(0, eq)),
                               eq == std::string::npos ? "" : decode(piece.substr(eq + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

CRestService::CRestService() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        _Handle(request, response);
    };
    m_server.Raw().Post(".*", handler);
    m_server.Raw().Get(".*", handler);
    m_server.Start();
}

CRestService::~CRestService() {
    Release();
    m_server.Stop();
}

void CRestService::Script(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_script[path] = std::move(answers);
    m_used[path] = 0;
}

void CRestService::Hold(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_held = path;
}

void CRestService::Release() {
    m_release.Open();
}

void CRestService::_Handle(const httplib::Request& request, httplib::Response& response) {
    SeenRequest seen;
    seen.method = request.method;
    seen.path = request.path;
    seen.target = request.target;
    seen.body = request.body;
    for (const auto& header : request.headers) {
        seen.headers.emplace(header.first, header.second);
    }
    Answer answer;
    answer.body = "{\"code\":0,\"state\":1}";
    bool hold = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(seen);
        auto found = m_script.find(request.path);
        if (found != m_script.end() && !found->second.empty()) {
            size_t& used = m_used[request.path];
            answer = found->second[std::min(used, found->second.size() - 1)];
            ++used;
        }
        hold = m_held == request.path;
    }
    m_changed.notify_all();
    if (hold) {
        m_release.Wait(std::chrono::milliseconds(20000));
    }
    if (answer.drop) {
        // The connection closes before the promised body arrives.
        response.set_content_provider(100, "application/json",
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    response.status = answer.status;
    response.set_content(answer.body, "application/json");
}

bool CRestService::WaitRequests(size_t count) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kBound, [&] { return m_requests.size() >= count; });
}

std::vector<SeenRequest> CRestService::Requests() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

int CRestService::Hits(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    int hits = 0;
    for (const SeenRequest& seen : m_requests) {
        hits += seen.path == path ? 1 : 0;
    }
    return hits;
}

// ---- live window --------------------------------------------------------------

namespace {

bool WriteLiveMessage(kestest::CLineWindow& self, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case 1031:
            self.Add("1031 " + std::to_string(static_cast<uint32_t>(wParam)));
            return true;
        case 1032: {
            auto* text = reinterpret_cast<wchar_t*>(lParam);
            int code = static_cast<int>(static_cast<intptr_t>(wParam));
            self.Add("1032 " + std::to_string(code) +
                     (code != 0 && text != nullptr ? " " + UnicodeToUtf8(text) : std::string()));
            delete[] text;
            return true;
        }
        case 1033: {
            // The enter-lesson failure: "1033 <code> <text>", the text freed.
            auto* text = reinterpret_cast<wchar_t*>(lParam);
            self.Add("1033 " + std::to_string(static_cast<int>(static_cast<intptr_t>(wParam))) + " " +
                     (text != nullptr ? UnicodeToUtf8(text) : std::string("<null>")));
            delete[] text;
            return true;
        }
        case 1094:
            self.Add("1094");
            return true;
        default:
            return false;
    }
}

}  // namespace

CLiveMessageWindow::CLiveMessageWindow() : kestest::CLineWindow(&WriteLiveMessage) {}

// ---- rewards observer ---------------------------------------------------------

void CRecordingObserver::NotifyReportExcitingScore(ExcitingScoreResult result) {
    Add("score " + std::to_string(result.addScore) + " " + UnicodeToUtf8(result.addScoreDesc));
}

void CRecordingObserver::Add(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.push_back(line);
}

std::vector<std::string> CRecordingObserver::Lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

void CRecordingObserver::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
}

// ---- fixture ------------------------------------------------------------------

void RestFixture::SetUpTestSuite() {
    static kestest::CTempFolder folder("kes-rest");
    static std::string root = folder.Path().string();
    setenv("HOME", root.c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
}

void RestFixture::SetUp() {
    m_service.reset(new CRestService());
    setenv("KES_ApiScheme", "http", 1);
    std::string host = "127.0.0.1:" + std::to_string(m_service->Port());
    setenv("KES_ApiHostTest", host.c_str(), 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
    m_window.reset(new CLiveMessageWindow());
    SControlCenter* center = SControlCenter::Create(L"startType=mainstartup,identity=1,fileVersion=1.0.0.1,");
    center->GetDataCenter()->SetMainHwnd(m_window->Window());
    CExcitationDataManager::Create();
    m_observer = std::make_shared<CRecordingObserver>();
    m_observerId = CExcitationDataManager::GetInstance()->RegisterItemsDataObserver(m_observer);
    m_handled.reset(new kestest::CLineWaiter("CWebRequestUtil::DispatchUploadResponse"));
}

void RestFixture::TearDown() {
    SControlCenter::Destroy();
    m_handled.reset();
    CExcitationDataManager::DestroyForTesting();
    m_window.reset();
    m_service.reset();
}

bool RestFixture::WaitHandled(int count) {
    return m_handled->Wait(count, 15000);
}

}  // namespace resttest
