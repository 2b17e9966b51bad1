#include "CWpsPluginHelper.h"

#include <filesystem>

#include "PluginProcesses.h"
#include "ProcessHelper.h"
#include "Registry.h"

namespace {

const wchar_t kCentreExe[] = L"wpscenter.exe";
const int kTextChars = 260;

}  // namespace

CWpsPluginHelper::CWpsPluginHelper() : PluginHeader(2, 1, 6, 4) {
    m_strExeName = L"wps.exe";
    m_strTitle = L"WPS 2019";
    SetWatchOptions(1, 500, 0);
}

CWpsPluginHelper::~CWpsPluginHelper() {
    StopThreads();
}

CWpsPluginHelper& CWpsPluginHelper::GetInstance() {
    static CWpsPluginHelper helper;
    return helper;
}

std::wstring CWpsPluginHelper::FindInstallFolder() {
    // One character is kept for the terminator: the value ends where the
    // data read ends, stored with a terminator or not.
    wchar_t root[kTextChars] = {0};
    DWORD type = 0;
    DWORD size = sizeof(root) - sizeof(wchar_t);
    LSTATUS status = SHGetValueW(HKEY_CURRENT_USER, L"Software\\Kingsoft\\Office\\6.0\\Common",
                                 L"InstallRoot", &type, root, &size);
    std::lock_guard<std::mutex> guard(m_lock);
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        size_t chars = std::min<size_t>(size / sizeof(wchar_t), kTextChars - 1);
        root[chars] = L'\0';
        m_strInstallFolder = root;
    }
    return m_strInstallFolder;
}

std::wstring CWpsPluginHelper::GetExePath() {
    std::wstring folder = GetInstallFolder();
    if (folder.empty()) {
        return std::wstring();
    }
    return (std::filesystem::path(folder) / L"office6" / m_strExeName).wstring();
}

int CWpsPluginHelper::LaunchProcess(int /*restart*/) {
    return StartPluginProcess(GetExePath(), _HostInfo().args, GetInstallFolder(), 1) ? 1 : 0;
}

int CWpsPluginHelper::IsProcessRunning() {
    int wps = PluginProcesses::CountOurs(m_strExeName);
    int centre = PluginProcesses::CountOurs(kCentreExe);
    if (wps == 0 || (wps == 1 && centre > 0)) {
        return 0;
    }
    return 1;
}

int CWpsPluginHelper::TerminateOrHide(int /*kill*/) {
    // The centre first: once its WPS is gone it no longer counts as one
    // this client started.
    CheckProcessByName(kCentreExe, true);
    CheckProcessByName(m_strExeName, true);
    return 1;
}

void CWpsPluginHelper::HidePluginWnd(int /*reparent*/) {
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* self = reinterpret_cast<CWpsPluginHelper*>(param);
            wchar_t title[kTextChars] = {0};
            wchar_t className[kTextChars] = {0};
            GetWindowTextW(window, title, kTextChars);
            GetClassNameW(window, className, kTextChars);
            bool matches = std::wstring(title).find(self->GetWindowTitle()) != std::wstring::npos ||
                           std::wstring(className) == L"QWidget";
            if (!matches) {
                return TRUE;
            }
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            if (PluginProcesses::IsOurs(processId, self->GetExeName(),
                                        PluginProcesses::ENameMatch::ExactCase)) {
                ShowWindow(window, SW_HIDE);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
}

void CWpsPluginHelper::OnWaitTick() {
    HWND splash = FindWindowW(L"KPromeSplashScreen", nullptr);
    if (splash == nullptr) {
        return;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(splash, &processId);
    if (PluginProcesses::IsOurs(processId, m_strExeName)) {
        ShowWindow(splash, SW_HIDE);
    }
}
