#include "CLoginLogic.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "CUILogic.h"
#include "SControlCenter.h"
#include "SystemHelper.h"
#include "SystemInfo.h"

namespace {

CDataCenter* DataCenter() {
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
    CDataCenter* data = DataCenter();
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
    CDataCenter* data = DataCenter();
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
    // The worker only reads the machine; it ends on its own, so joining it
    // never waits long and nothing is ended from outside.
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
    Loglane::InfoLog("CLoginLogic::SetLoginState(%d, %d)", state, static_cast<int>(wParam));
    HWND window = CurrentLoginWnd();
    switch (state) {
        case 2:
        case 4:
            // The text lives until the window has handled the message.
            SendToWindow(window, 1030, static_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(text.c_str()));
            break;
        case 3:
            SendToWindow(window, 1028, 0, 0);
            break;
        case 7:
            SendToWindow(window, 1027, 0, 0);
            break;
        default:
            break;
    }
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
