#include "CMultiRtcApp.h"

#include "afxcontrolbars.h"

#include "AgoraEventMessages.h"
#include "CAgoraEngine.h"
#include "CMultiRtcDlg.h"
#include "Loglane.h"

// clang-format off
BEGIN_MESSAGE_MAP(CMultiRtcApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()
// clang-format on

CMultiRtcApp::CMultiRtcApp() = default;

BOOL CMultiRtcApp::InitInstance() {
    CWinApp::InitInstance();
    Loglane::InfoLog("CMultiRtcApp::InitInstance()");

    // One helper per user: the handle stays open until the process ends.
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"Kestrin_Lumatic_Multi");
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        Loglane::InfoLog("CMultiRtcApp::InitInstance(): another helper runs; ending");
        return FALSE;
    }
    if (mutex == nullptr) {
        Loglane::ErrorLog("CMultiRtcApp::InitInstance(): the instance mutex could not be made (%u)",
                          ::GetLastError());
    }

    // The media events carry heap records, and the engine and channel
    // requests are the helper's own: no other process may post them.
    KesRegisterInProcessMessages(kAgoraEventFirst, kAgoraEventLast);
    KesRegisterInProcessMessages(WM_MULTIRTC_CREATE_ENGINE, WM_MULTIRTC_JOIN_LEAVE);

    CShellManager* pShellManager = new CShellManager;
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
    SetRegistryKey(L"应用程序向导生成的本地应用程序");

    CMultiRtcDlg dlg;
    m_pMainWnd = &dlg;
    INT_PTR nResponse = dlg.DoModal();
    Loglane::InfoLog("CMultiRtcApp::InitInstance(): the dialog closed (%ld)", static_cast<long>(nResponse));

    delete pShellManager;
    // The dialog has closed: end the program rather than start the
    // application's message loop.
    return FALSE;
}

int CMultiRtcApp::ExitInstance() {
    CAgoraEngine::ReleaseEngine();
    int code = CWinApp::ExitInstance();
    Loglane::InfoLog("CMultiRtcApp::ExitInstance(%d)", code);
    return code;
}
