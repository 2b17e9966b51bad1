#include "afxwin.h"

#include "AfxResources.h"
#include "KesWideText.h"
#include "Loglane.h"

#include <filesystem>

namespace {

CWinApp* g_app = nullptr;

}  // namespace

int CWinThread::Run() {
    for (;;) {
        MSG msg;
        KES_LOOP_STEP step = KesGetMessageTimeout(&msg, INFINITE);
        if (step == KES_LOOP_QUIT) {
            NoteQuit(static_cast<int>(msg.wParam));
            break;
        }
        if (step == KES_LOOP_MESSAGE) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return ExitInstance();
}

int CWinThread::ExitInstance() {
    return m_nQuitCode;
}

CWinApp::CWinApp(LPCWSTR lpszAppName) {
    if (g_app != nullptr) {
        Loglane::ErrorLog("CWinApp::CWinApp: a second application object; the first one stays");
    } else {
        g_app = this;
    }
    if (lpszAppName != nullptr) {
        m_appName = lpszAppName;
    } else {
        // The program's own name, as the framework takes it when the
        // resources name none.
        std::filesystem::path program(KesWin32::GetProgramPath());
        m_appName = KesWin32::Utf8ToWide(program.stem().string());
    }
    m_pszAppName = m_appName.c_str();
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    AfxRegisterFrameworkClasses();
    return TRUE;
}

int CWinApp::ExitInstance() {
    return CWinThread::ExitInstance();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return AfxLoadIconResource(nIDResource);
}

void CWinApp::OnHelp() {
    Loglane::InfoLog("CWinApp::OnHelp(): no help file on this platform");
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey) {
    m_registryKey = lpszRegistryKey != nullptr ? lpszRegistryKey : L"";
    m_profileName = m_appName;
    m_pszRegistryKey = m_registryKey.c_str();
    m_pszProfileName = m_profileName.c_str();
    Loglane::InfoLog("CWinApp::SetRegistryKey(): HKEY_CURRENT_USER\\Software\\%s\\%s",
                     KesWin32::WideToUtf8(m_registryKey).c_str(),
                     KesWin32::WideToUtf8(m_profileName).c_str());
}

// clang-format off
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()
// clang-format on

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR lpCmdLine, int nCmdShow) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        Loglane::ErrorLog("AfxWinMain: the program has no application object");
        return -1;
    }
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    app->NoteQuit(0);
    if (!app->InitApplication() || !app->InitInstance()) {
        if (app->m_pMainWnd != nullptr) {
            app->m_pMainWnd->DestroyWindow();
        }
        return app->ExitInstance();
    }
    return app->Run();
}
