#include "RoleTestSupport.h"

#include <cJSON.h>

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "CAgoraUser.h"
#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "CUILogic.h"
#include "EnvConfig.h"
#include "KesClock.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "UsAnimationInfo.h"

namespace roletest {

namespace {

const UINT kRunWork = WM_USER + 0x300;

}  // namespace

CRecordingLiveWnd::CRecordingLiveWnd() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &CRecordingLiveWnd::_Proc;
        wc.lpszClassName = L"KesRoleLiveWindow";
        RegisterClassExW(&wc);
        registered = true;
    }
    m_window =
        CreateWindowExW(0, L"KesRoleLiveWindow", L"live", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CRecordingLiveWnd::~CRecordingLiveWnd() {
    // What is still queued is handled (and its records freed) first.
    Pump();
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

void CRecordingLiveWnd::Post(std::function<void()> work) {
    PostMessageW(m_window, kRunWork, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

void CRecordingLiveWnd::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

bool CRecordingLiveWnd::PumpUntil(const std::function<bool()>& pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        Pump();
        if (pred()) {
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    }
}

LRESULT CALLBACK CRecordingLiveWnd::_Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CRecordingLiveWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRunWork) {
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
        (*work)();
        return 0;
    }
    std::string uid = std::to_string(static_cast<int>(wParam));
    if (message >= 1210 && message <= 1212) {
        std::unique_ptr<UsAnimationInfo> info(reinterpret_cast<UsAnimationInfo*>(lParam));
        if (self != nullptr) {
            self->_Add("post " + std::to_string(message) + " " + uid + " " + std::to_string(info->nMode) +
                       " " + UnicodeToUtf8(info->strComment.c_str()));
        }
        return 0;
    }
    if (message == 1213) {
        std::unique_ptr<UsBlocksInfo> info(reinterpret_cast<UsBlocksInfo*>(lParam));
        if (self != nullptr) {
            self->_Add("post 1213 " + uid + " " + std::to_string(info->nDuration) + " " +
                       std::to_string(static_cast<int>(info->dCount)) + " " +
                       UnicodeToUtf8(info->strDescription.c_str()));
        }
        return 0;
    }
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message >= 1214 && message <= 1216) {
        self->_Add("post " + std::to_string(message) + " " + uid);
        return 0;
    }
    if (message == WM_CLOSE) {
        // The live window would close the class; this one only notes it.
        self->_Add("close");
        return 0;
    }
    if (message == WM_LIVE_START_WORKER) {
        self->_Add("post 1094");
        return 0;
    }
    if (message == WM_LIVE_UPDATE_TIP) {
        if (self->m_role != nullptr) {
            self->m_role->UpdateLiveTip();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CRecordingLiveWnd::_Add(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.push_back(line);
}

std::vector<std::string> CRecordingLiveWnd::Lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

int CRecordingLiveWnd::Count(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(m_lock);
    int count = 0;
    for (const std::string& line : m_lines) {
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

void CRecordingLiveWnd::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
}

CStandInProgram::CStandInProgram(const std::wstring& windowsName, const std::string& folder,
                                 const std::string& source)
    : m_windowsName(windowsName) {
    std::wstring usual = KesWin32::MapFileName(windowsName);
    std::wstring own = usual + L"-" + std::to_wstring(GetCurrentProcessId());
    std::filesystem::path dir = std::filesystem::path(KesWin32::GetProgramPath()).parent_path() / folder;
    m_file = dir / std::filesystem::path(own);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    m_ready =
        std::filesystem::copy_file(source, m_file, std::filesystem::copy_options::overwrite_existing, error);
    std::filesystem::permissions(m_file, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    KesWin32::SetFileNameForTesting(windowsName, own);
    m_otherName = L"kes-other-" + windowsName;
    KesWin32::SetFileNameForTesting(m_otherName, usual);
}

CStandInProgram::~CStandInProgram() {
    KesWin32::SetFileNameForTesting(m_otherName, L"");
    KesWin32::SetFileNameForTesting(m_windowsName, L"");
    std::error_code error;
    std::filesystem::remove(m_file, error);
}

std::string UidsOf(const void* list) {
    if (list == nullptr) {
        return "[]";
    }
    std::string text = "[";
    for (CAgoraUser* user : *static_cast<const std::vector<CAgoraUser*>*>(list)) {
        text += (text.size() > 1 ? "," : "") + std::to_string(user->GetUid());
    }
    return text + "]";
}

void CRecordingLiveWnd::_Event(const char* how, int type, intptr_t arg, void* data) {
    std::string line = std::string(how) + " " + std::to_string(type) + " ";
    // The lists the role logic hands: type 5 in arg, type 2 in data.
    if (type == 5) {
        line += UidsOf(reinterpret_cast<const void*>(arg));
    } else {
        line += std::to_string(arg);
    }
    if (type == 2) {
        line += " " + UidsOf(data);
    } else if (type == 3) {
        line += " " + std::to_string(reinterpret_cast<intptr_t>(data));
    }
    _Add(line);
}

int CRecordingLiveWnd::OnBinderEvent(int type, intptr_t arg, void* data) {
    _Event("binder", type, arg, data);
    return 0;
}

int CRecordingLiveWnd::SendBinderEvent(int type, intptr_t arg, void* data) {
    _Event("send", type, arg, data);
    return 0;
}

void CRecordingLiveWnd::Enable(bool enable) {
    _Add(enable ? "enable 1" : "enable 0");
}

void CRecordingLiveWnd::ControlPage(const wchar_t* arg) {
    _Add("controlPage " + UnicodeToUtf8(arg));
}

void CRecordingLiveWnd::Paint(const wchar_t* arg) {
    _Add("paint " + UnicodeToUtf8(arg));
}

void CRecordingLiveWnd::ShowPracticeWnd(bool show, bool flag) {
    _Add(std::string("practice ") + (show ? "1" : "0") + (flag ? " 1" : " 0"));
}

void CRecordingLiveWnd::GetVideoTileScreenPos(int /*uid*/, POINT* /*out*/) {}

void CRecordingLiveWnd::ShowCommonTipGuide(bool show, const POINT& /*point*/, int kind,
                                           const wchar_t* /*text*/, int /*autoHide*/) {
    _Add("guide " + std::to_string(show ? 1 : 0) + " " + std::to_string(kind));
}

void CRecordingLiveWnd::ShowViewTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) {
    _Add("tip " + std::to_string(kind) + " " + UnicodeToUtf8(text != nullptr ? text : L"") + "|" +
         UnicodeToUtf8(userName != nullptr ? userName : L"") + " " + std::to_string(flags));
}

void RoleFixture::SetUpTestSuite() {
    static kestest::CTempFolder folder("kes-role");
    static std::string root = folder.Path().string();
    setenv("HOME", root.c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
    // No request of these tests leaves the machine.
    setenv("KES_ApiScheme", "http", 1);
    setenv("KES_ApiHostTest", "127.0.0.1:1", 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
}

void RoleFixture::SetUpLesson(int identity) {
    KesClock::SetScaleForTesting(20);
    std::wstring line =
        L"startType=mainstartup,identity=" + std::to_wstring(identity) + L",fileVersion=1.0.0.1,";
    SControlCenter* center = SControlCenter::Create(line.c_str());
    m_data = center->GetDataCenter();
    m_session = center->GetLoginLogic();
    m_role = center->GetUILogic();
    m_data->SetUid(100);
    m_data->SetTeacherUid(identity == 1 ? 100 : 1);
    m_session->SetMsgSinkForTesting([this](const std::string& text) {
        cJSON* root = cJSON_Parse(text.c_str());
        const char* word = cJSON_GetStringValue(cJSON_GetObjectItem(root, "opType1"));
        const char* sub =
            cJSON_GetStringValue(cJSON_GetObjectItem(cJSON_GetObjectItem(root, "opParam1"), "opType2"));
        std::string entry = std::string(word != nullptr ? word : "?") + " " + (sub != nullptr ? sub : "-");
        cJSON_Delete(root);
        std::lock_guard<std::mutex> guard(m_sentLock);
        m_sent.push_back(entry);
        m_sentChanged.notify_all();
    });
    m_session->StartMsgThreads();
    m_wnd.reset(new CRecordingLiveWnd());
    m_wnd->SetRole(m_role);
    m_role->SetLiveWnd(m_wnd.get());
}

void RoleFixture::TearDown() {
    if (m_role != nullptr) {
        m_role->SetLiveWnd(nullptr);
    }
    SControlCenter::Destroy();
    m_wnd.reset();
    KesClock::SetScaleForTesting(1);
}

void RoleFixture::AddUser(int uid, int role, int state) {
    CAgoraUser* user = new CAgoraUser(uid, (L"user" + std::to_wstring(uid)).c_str(), role);
    user->SetState(state);
    m_data->AddUser(user);
    user->Release();
}

std::vector<std::string> RoleFixture::SentWords() {
    std::lock_guard<std::mutex> guard(m_sentLock);
    return m_sent;
}

bool RoleFixture::WaitSent(size_t count) {
    std::unique_lock<std::mutex> lock(m_sentLock);
    return m_sentChanged.wait_for(lock, std::chrono::seconds(20), [&] { return m_sent.size() >= count; });
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace roletest
