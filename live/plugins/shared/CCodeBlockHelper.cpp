#include "CCodeBlockHelper.h"

#include "CAppPaths.h"
#include "KesWideText.h"
#include "PluginProcesses.h"
#include "ProcessHelper.h"

namespace {

const wchar_t kWindowClass[] = L"wxWindowClassNR";

}  // namespace

CCodeBlockHelper::CCodeBlockHelper() : PluginHeader(1, 2, 7, 1) {
    m_strExeName = L"codeblocks_kestrin.exe";
    m_strTitle = L"codeblocks_kestrin";
    SetWatchOptions(1, 1000, 0);
}

CCodeBlockHelper::~CCodeBlockHelper() {
    StopThreads();
}

CCodeBlockHelper& CCodeBlockHelper::GetInstance() {
    static CCodeBlockHelper helper;
    return helper;
}

std::wstring CCodeBlockHelper::FindInstallFolder() {
    return CAppPaths::GetInstance().GetCodeBlocksDir();
}

HWND CCodeBlockHelper::FindPluginWnd() {
    // The window of that class with exactly the title word, as FindWindowW
    // finds it, but only one of a Code::Blocks this client started.
    struct Search {
        CCodeBlockHelper* self;
        HWND found;
    } search{this, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t className[260] = {0};
            wchar_t title[260] = {0};
            GetClassNameW(window, className, 260);
            GetWindowTextW(window, title, 260);
            if (!KesWin32::EqualNoCase(className, kWindowClass) ||
                !KesWin32::EqualNoCase(title, s->self->GetWindowTitle())) {
                return TRUE;
            }
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            if (!PluginProcesses::IsOurs(processId, s->self->GetExeName())) {
                return TRUE;
            }
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    m_hPluginWnd = search.found;
    return search.found;
}

int CCodeBlockHelper::LaunchProcess(int /*restart*/) {
    return StartPluginProcess(GetExePath(), L"hide " + _HostInfo().args, GetInstallFolder(), 0) ? 1 : 0;
}

int CCodeBlockHelper::TerminateOrHide(int kill) {
    if (kill != 0) {
        CheckProcessByName(m_strExeName, true);
        return 1;
    }
    HWND window = m_hPluginWnd;
    if (window != nullptr) {
        SetParent(window, _SavedOwner());
        ShowWindow(window, SW_HIDE);
    }
    // 0: ClosePlugin also asks the window to close.
    return 0;
}
