#include "CLoginLogic.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <map>
#include <vector>

#include "CAppPaths.h"
#include "CCmdLineArgs.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CLogUpLoadLauncher.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "ClientProcess.h"
#include "EnvConfig.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "SystemHelper.h"
#include "SystemInfo.h"

namespace {

CDataCenter* LogicDataCenter() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetDataCenter() : nullptr;
}

}  // namespace

CLoginLogic::CLoginLogic() = default;

CLoginLogic::~CLoginLogic() {
    Uninit();
}

std::wstring CLoginLogic::ReadFileVersion() {
    wchar_t path[MAX_PATH] = {0};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return L"0.0.0.1";
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) {
        return L"0.0.0.1";
    }
    std::vector<unsigned char> block(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoLength = 0;
    if (!GetFileVersionInfoW(path, handle, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &infoLength) ||
        info == nullptr || infoLength < sizeof(VS_FIXEDFILEINFO)) {
        return L"0.0.0.1";
    }
    wchar_t text[64] = {0};
    std::swprintf(text, 64, L"%d.%d.%d.%d", static_cast<int>(info->dwFileVersionMS >> 16),
                  static_cast<int>(info->dwFileVersionMS & 0xFFFF),
                  static_cast<int>(info->dwFileVersionLS >> 16),
                  static_cast<int>(info->dwFileVersionLS & 0xFFFF));
    return text;
}

void CLoginLogic::Init() {
    CDataCenter* data = LogicDataCenter();
    // The version is read here, before the worker starts: the user agent
    // below needs it, and the worker writes the other facts only.
    std::wstring fileVersion = ReadFileVersion();
    if (data != nullptr) {
        data->SetFileVersion(fileVersion.c_str());
    }
    if (data != nullptr && data->GetRegMacAddrText().empty() && !m_factsWorker.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_factsLock);
            m_factsPending = true;
        }
        m_factsWorker = std::thread([this] { _GatherClientFacts(); });
    }
    m_loginInfo.LoadFile(CAppPaths::GetInstance().GetLoginFile());
    m_config = CConfigIni::GetInstance();
    if (m_config) {
        m_config->LoadFile(CAppPaths::GetInstance().GetConfigFile());
    }
    Loglane::InfoLog("CLoginLogic::Init: file version %s", KesWin32::WideToUtf8(fileVersion).c_str());
    InitUserAgent(GetRole(), GetOSName(), fileVersion);
    SetWebglCompatible(m_config ? m_config->GetWebglCompatible() : false);
}

void CLoginLogic::_GatherClientFacts() {
    std::wstring mac = SystemInfo::GetMacAddress();
    std::wstring bits = SystemInfo::GetOsBitsText();
    std::wstring osName = GetOSName();
    CDataCenter* data = LogicDataCenter();
    if (data != nullptr) {
        data->SetRegMacAddr(mac.c_str());
        data->SetOsBit(bits.c_str());
        data->SetOsName(osName.c_str());
    }
    Loglane::InfoLog("CLoginLogic: client facts known (osBit %s)", KesWin32::WideToUtf8(bits).c_str());
    std::lock_guard<std::mutex> guard(m_factsLock);
    m_factsPending = false;
    m_factsChanged.notify_all();
}

void CLoginLogic::WaitClientFacts() {
    std::unique_lock<std::mutex> guard(m_factsLock);
    m_factsChanged.wait(guard, [this] { return !m_factsPending; });
}

bool CLoginLogic::HasClientFacts() const {
    std::lock_guard<std::mutex> guard(m_factsLock);
    return !m_factsPending;
}

void CLoginLogic::Uninit() {
    StopLoginWorker();
    // The facts worker only reads the machine; it ends on its own, so
    // joining it never waits long and nothing is ended from outside.
    if (m_factsWorker.joinable()) {
        m_factsWorker.join();
    }
    {
        std::lock_guard<std::mutex> guard(m_requestLock);
        m_request = LoginRequest();
    }
    m_config.reset();
    m_loginInfo.Clear();
}

void CLoginLogic::SaveConfig() {
    if (m_config) {
        m_config->SaveFile();
    }
}

void CLoginLogic::SetDeviceChecked(bool value) {
    if (m_config) {
        m_config->SetDeviceChecked(value);
    }
}

void CLoginLogic::SetTeacherRole(bool value) {
    if (m_config) {
        m_config->SetTeacherRole(value);
    }
}

void CLoginLogic::SetOnlineFlag(bool value) {
    if (m_config) {
        m_config->SetOnlineFlag(value);
    }
}

void CLoginLogic::SetCameraId(const std::string& id) {
    if (m_config) {
        m_config->SetCameraId(id);
    }
}

void CLoginLogic::SetMicrophoneId(const std::string& id) {
    if (m_config) {
        m_config->SetMicrophoneId(id);
    }
}

void CLoginLogic::SetSpeakerId(const std::string& id) {
    if (m_config) {
        m_config->SetSpeakerId(id);
    }
}

std::string CLoginLogic::GetCameraId() const {
    return m_config ? m_config->GetCameraId() : std::string();
}

std::string CLoginLogic::GetMicrophoneId() const {
    return m_config ? m_config->GetMicrophoneId() : std::string();
}

void CLoginLogic::SetLoginRequest(const LoginRequest& request) {
    std::lock_guard<std::mutex> guard(m_requestLock);
    m_request = request;
}

LoginRequest CLoginLogic::GetLoginRequest() const {
    std::lock_guard<std::mutex> guard(m_requestLock);
    return m_request;
}

namespace {

HWND CurrentLoginWnd() {
    SControlCenter* center = SControlCenter::GetInstance();
    CUILogic* ui = center != nullptr ? center->GetUILogic() : nullptr;
    return ui != nullptr ? ui->GetCurrentWnd() : nullptr;
}

}  // namespace

void CLoginLogic::SetLoginState(int state, intptr_t wParam, const std::wstring& text) {
    int current = m_loginState.load();
    do {
        if (current == 2) {
            return;
        }
    } while (!m_loginState.compare_exchange_weak(current, state));
    _ReportState(state, wParam, text);
}

void CLoginLogic::_ReportState(int state, intptr_t wParam, const std::wstring& text) {
    {
        // The worker waits on the state: wake it under its lock.
        std::lock_guard<std::mutex> guard(m_loginLock);
        m_loginChanged.notify_all();
    }
    Loglane::InfoLog("CLoginLogic::SetLoginState(%d, %d)", state, static_cast<int>(wParam));
    HWND window = CurrentLoginWnd();
    switch (state) {
        case 2:
        case 4:
            // A failed link login leaves the link behind: later logins are
            // the user's own. The login window keeps by itself whether the
            // attempt it started was a link's, so the order of this and the
            // message does not matter to what it forgets.
            if (m_linkLogin.exchange(false)) {
                Loglane::InfoLog("CLoginLogic: link login failed, link flag cleared");
            }
            // The text lives until the window has handled the message.
            SendToWindow(window, 1030, static_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(text.c_str()));
            break;
        case 3:
            OnLoginSuccess();
            SendToWindow(window, 1028, 0, 0);
            break;
        case 7:
            SendToWindow(window, 1027, 0, 0);
            break;
        default:
            break;
    }
}

void CLoginLogic::SetDeadlineForTesting(uint64_t timeoutMs, std::function<void()> atDeadline) {
    std::lock_guard<std::mutex> guard(m_loginLock);
    m_timeoutMs = timeoutMs;
    m_atDeadline = std::move(atDeadline);
}

void CLoginLogic::NotifyVersionChecked() {
    SendToWindow(CurrentLoginWnd(), 1093, 0, 0);
}

LRESULT CLoginLogic::SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr) {
        return 0;
    }
    return SendMessageW(window, message, wParam, lParam);
}

namespace {

CWebRequest* WebRequest() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetWebRequest() : nullptr;
}

std::string ToAnsi(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    if (size <= 0) {
        return std::string();
    }
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr,
                        nullptr);
    return out;
}

}  // namespace

void CLoginLogic::StopLoginWorker() {
    {
        std::lock_guard<std::mutex> guard(m_loginLock);
        m_loginStop = true;
        m_loginChanged.notify_all();
    }
    if (m_loginWorker.joinable()) {
        m_loginWorkerEnded.WaitHandlingSends();
        m_loginWorker.join();
    }
    std::lock_guard<std::mutex> guard(m_loginLock);
    m_loginStop = false;
    m_loginOrdered = false;
}

void CLoginLogic::StartLogin(HWND /*window*/, bool tokenLogin) {
    WaitClientFacts();
    m_loginState = 1;
    m_tokenLogin = tokenLogin;
    std::lock_guard<std::mutex> guard(m_loginLock);
    m_loginOrdered = true;
    if (!m_loginWorker.joinable()) {
        m_loginWorkerEnded.Started();
        m_loginWorker = std::thread([this] {
            _LoginWorker();
            m_loginWorkerEnded.Ended();
        });
    }
    m_loginChanged.notify_all();
}

// One worker for the life of the login: it sends each ordered request and
// waits on a condition, which a state change, a new order or the stop flag
// wakes, until the answer came or the time is up. A second order while one
// waits sends again (the pool drops the duplicate) and restarts the clock.
void CLoginLogic::_LoginWorker() {
    std::unique_lock<std::mutex> guard(m_loginLock);
    for (;;) {
        m_loginChanged.wait(guard, [this] { return m_loginStop || m_loginOrdered; });
        if (m_loginStop) {
            return;
        }
        m_loginOrdered = false;
        guard.unlock();
        SendLoginRequest();
        ++m_attemptCount;
        uint64_t start = KesClock::NowMs();
        guard.lock();
        const uint64_t timeoutMs = m_timeoutMs;
        bool timedOut = false;
        while (!m_loginStop && !m_loginOrdered && m_loginState.load() == 1) {
            uint64_t passed = KesClock::NowMs() - start;
            if (passed >= timeoutMs) {
                timedOut = true;
                break;
            }
            m_loginChanged.wait_for(guard, KesClock::ToReal(timeoutMs - passed));
        }
        if (timedOut) {
            std::function<void()> atDeadline = m_atDeadline;
            guard.unlock();
            if (atDeadline) {
                atDeadline();
            }
            // An answer may have come between the decision and now: it has
            // logged in and told the window. Only a login still waiting
            // times out, so a success is never turned into a failure.
            int waiting = 1;
            if (m_loginState.compare_exchange_strong(waiting, 2)) {
                Loglane::ErrorLog("CLoginLogic: no login answer within %d ms", static_cast<int>(timeoutMs));
                std::wstring text = SOUI::SApplication::ResolveText(L"@string/login_err_timeout").c_str();
                _ReportState(2, -2, text);
            } else {
                Loglane::InfoLog("CLoginLogic: the answer came at the deadline (state %d)", waiting);
            }
            guard.lock();
        }
    }
}

void CLoginLogic::SendLoginRequest() {
    CWebRequest* web = WebRequest();
    CDataCenter* data = LogicDataCenter();
    if (web == nullptr || data == nullptr) {
        Loglane::ErrorLog("CLoginLogic::SendLoginRequest: no REST client");
        return;
    }
    LoginRequest request = GetLoginRequest();
    int role = GetRole();
    if (role == 0) {
        if (m_linkLogin.load()) {
            Loglane::InfoLog("CLoginLogic::SendLoginRequest: link token login");
            web->Request_TokenLogin(data->GetToken().c_str(), data->GetSecret().c_str());
        } else if (m_tokenLogin.load()) {
            Loglane::InfoLog("CLoginLogic::SendLoginRequest: automatic login");
            web->Request_AutoLogin(request.role, data);
        } else {
            // The password itself is not sent: the request carries the
            // signature that the login window made from it.
            Loglane::InfoLog("CLoginLogic::SendLoginRequest: password login");
            web->Request_Login(request.account.c_str());
        }
        return;
    }
    if (m_tokenLogin.load()) {
        Loglane::InfoLog("CLoginLogic::SendLoginRequest: teacher token validation");
        web->Request_TeacherValidateLogin(ToAnsi(request.token).c_str());
    } else {
        Loglane::InfoLog("CLoginLogic::SendLoginRequest: teacher password login");
        std::wstring digest = Utf8ToUnicode(TeacherPasswordDigest(request.password));
        web->Request_TeacherLogin(request.account.c_str(), digest.c_str());
    }
}

std::string CLoginLogic::TeacherPasswordDigest(const std::wstring& password) {
    std::string digest = GetStringMD5(ToAnsi(password));
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return digest;
}

void CLoginLogic::OnLoginSuccess() {
    m_quitCode = 0;
    CDataCenter* data = LogicDataCenter();
    LoginRequest request = GetLoginRequest();
    if (data != nullptr) {
        CLoginRecord account = data->GetCurrentAccount();
        account.loginidentity = GetRole();
        account.useraccount = request.account;
        account.pwd = request.password;
        account.autologin = request.autologin;
        account.savepwd = request.savepwd;
        data->SetCurrentAccount(account);
    }
    SetLoginRequest(LoginRequest());
    if (!m_linkLogin.load()) {
        SaveLoginInfo();
    }
    SaveConfig();
}

void CLoginLogic::SaveLoginInfo() {
    CDataCenter* data = LogicDataCenter();
    if (data == nullptr) {
        return;
    }
    CLoginRecord record = data->GetCurrentAccount();
    record.loginidentity = GetRole();
    if (!record.savepwd) {
        record.pwd.clear();
    }
    if (!record.autologin) {
        record.logintoken.clear();
    }
    ReplaceSavedLogin(&record);
}

void CLoginLogic::ReplaceSavedLogin(const CLoginRecord* record) {
    m_loginInfo.Clear();
    if (record != nullptr) {
        m_loginInfo.Add(new CLoginRecord(*record));
    }
    m_loginInfo.SaveFile();
}

void CLoginLogic::ForgetLogin(const std::wstring& account) {
    // No account: every saved login goes (the window's empty-account error).
    // A failed link login never comes here: the window keeps that apart.
    if (account.empty()) {
        Loglane::InfoLog("CLoginLogic::ForgetLogin: no account, clearing the saved logins");
        ReplaceSavedLogin(nullptr);
        return;
    }
    CLoginRecord record;
    if (CLoginRecord* found = m_loginInfo.FindByAccount(account)) {
        record = *found;
        record.pwd.clear();
        record.logintoken.clear();
        record.autologin = 0;
        record.savepwd = 0;
    } else {
        record.useraccount = account;
        record.loginidentity = GetRole();
    }
    ReplaceSavedLogin(&record);
}

void CLoginLogic::RequestUserSecret() {
    if (CWebRequest* web = WebRequest()) {
        web->RequestUserSecret();
    }
}

void CLoginLogic::CheckVersion() {
    CWebRequest* web = WebRequest();
    CDataCenter* data = LogicDataCenter();
    if (web == nullptr || data == nullptr) {
        return;
    }
    if (GetRole() == 0) {
        web->Request_VersionUpdate(data->GetCurrentAccount().useraccount.c_str(), 0, data);
    } else {
        web->Request_TeacherCheckVersion(ToAnsi(data->GetFileVersionText()).c_str(),
                                         ToAnsi(data->GetToken()).c_str());
    }
}

void CLoginLogic::RequestOssConfig() {
    CWebRequest* web = WebRequest();
    CDataCenter* data = LogicDataCenter();
    if (web != nullptr && data != nullptr) {
        web->Request_GetOssConfig(data->GetUserKeyText().c_str(), GetRole(), data);
    }
}

bool CLoginLogic::HasUpdate() const {
    CDataCenter* data = LogicDataCenter();
    return data != nullptr && data->GetVersionCheck().count > 0;
}

void CLoginLogic::NotifyLoginWndReady() {
    SendToWindow(CurrentLoginWnd(), 1093, 1, 0);
}

bool CLoginLogic::_StartProgram(const wchar_t* program, const std::wstring& arguments, DWORD* errorOut) {
    std::wstring line =
        L"\"" + std::wstring(CAppPaths::GetInstance().GetExeDir()) + program + L"\" " + arguments;
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof(info));
    bool started = StartProcess(line.c_str(), &info, true, false, nullptr);
    if (started) {
        // Only the process id is kept: the client ends what it started by it.
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        Loglane::InfoLog("CLoginLogic::EnterClassRoom Success!");
    } else {
        DWORD error = GetLastError();
        if (errorOut != nullptr) {
            *errorOut = error;
        }
        Loglane::ErrorLog("CLoginLogic::EnterClassRoom failed[%d]", static_cast<int>(error));
    }
    m_quitCode = 0;
    return started;
}

BOOL CLoginLogic::EnterClassRoom(const std::wstring& lessonId, const std::wstring& lessonName,
                                 const std::wstring& ideMode, DWORD* errorOut) {
    if (errorOut != nullptr) {
        *errorOut = 0;
    }
    CDataCenter* data = LogicDataCenter();
    if (data == nullptr) {
        return FALSE;
    }
    data->SetLessonIdText(lessonId);
    data->SetLessonNameText(lessonName);
    data->SetIdeMode(ideMode);
    // The writer escapes "," "=" and "%" in the values and KestrinLive
    // decodes them, so no value can add keys of its own.
    CCmdLineArgs args(L"", L",");
    args.SetValue(L"appSecret", CLogUpLoadLauncher::GetInstance()->GetUserSecret().c_str());
    args.SetValue(L"fileVersion", data->GetFileVersionText().c_str());
    args.SetValue(L"identity", std::to_wstring(GetRole()).c_str());
    args.SetValue(L"lessonID", lessonId.c_str());
    args.SetValue(L"lessonName", lessonName.c_str());
    args.SetValue(L"logFilePrefix", data->GetLogFilePrefixText().c_str());
    args.SetValue(L"lsStartTime", data->GetLsStartTimeText().c_str());
    args.SetValue(L"onlineFlag", IsOnlineEnv() ? L"1" : L"0");
    args.SetValue(L"osBit", data->GetOsBitText().c_str());
    args.SetValue(L"osName", data->GetOsNameText().c_str());
    args.SetValue(L"refreshSecret", data->GetRefreshSecret().c_str());
    args.SetValue(L"refreshToken", data->GetRefreshToken().c_str());
    args.SetValue(L"regMacAddr", data->GetRegMacAddrText().c_str());
    args.SetValue(L"startType", L"mainstartup");
    args.SetValue(L"userKey", data->GetUserKeyText().c_str());
    return _StartProgram(L"KestrinLive.exe", args.ToString(), errorOut) ? TRUE : FALSE;
}

BOOL CLoginLogic::EnterHomework(DWORD* errorOut) {
    if (errorOut != nullptr) {
        *errorOut = 0;
    }
    CDataCenter* data = LogicDataCenter();
    if (data == nullptr) {
        return FALSE;
    }
    std::map<std::wstring, std::wstring> values;
    int dpi = m_config && m_config->GetLiveDpiFlag() ? 1 : 0;
    std::wstring online = IsOnlineEnv() ? L"1" : L"0";
    std::wstring secret = CLogUpLoadLauncher::GetInstance()->GetUserSecret();
    values[L"HighDpiFlag"] = std::to_wstring(dpi);
    values[L"classType"] = std::to_wstring(data->GetClassType());
    values[L"courseName"] = data->GetCourseName();
    values[L"onlineFlag"] = online;
    values[L"planId"] = std::to_wstring(data->GetPlanId());
    values[L"startType"] = L"mainstartup";
    if (data->GetHomeworkMode()) {
        data->SetHomeworkMode(false);
        values[L"appSecret"] = secret;
        values[L"courseTitle"] = data->GetCourseTitle();
        values[L"homework"] = L"1";
        values[L"materail"] = data->GetMaterial();
        values[L"refreshSecret"] = data->GetRefreshSecret();
        values[L"refreshToken"] = data->GetRefreshToken();
        values[L"reward"] = std::to_wstring(data->GetUserReward());
        values[L"sex"] = std::to_wstring(data->GetSex());
        values[L"uploadUrl"] = data->GetSavePath();
        values[L"userName"] = data->GetCurrentAccount().name;
        values[L"workFileUrl"] = data->GetUrlPath();
    } else {
        values[L"homework"] = L"0";
        values[L"identity"] = std::to_wstring(GetRole());
        if (GetRole() == 0) {
            values[L"appSecret"] = secret;
            values[L"refreshToken"] = data->GetRefreshToken();
            values[L"refreshSecret"] = data->GetRefreshSecret();
        } else {
            values[L"token"] = data->GetToken();
        }
    }
    // The homework client reads its line as it stands: a value holding the
    // separator would forge keys of its own, so such a start is refused.
    std::wstring line;
    for (const auto& pair : values) {
        if (pair.second.find(L',') != std::wstring::npos) {
            Loglane::ErrorLog("CLoginLogic::EnterHomework: value of %s holds \",\", not started",
                              KesWin32::WideToUtf8(pair.first).c_str());
            if (errorOut != nullptr) {
                *errorOut = ERROR_INVALID_PARAMETER;
            }
            return FALSE;
        }
        line += pair.first + L"=" + pair.second + L",";
    }
    return _StartProgram(L"TarvoLive.exe", line, errorOut) ? TRUE : FALSE;
}
