#include "SHostDialog.h"

#include "SApplication.h"
#include "SMessageLoop.h"

namespace SOUI {

SHostDialog::SHostDialog(const wchar_t* pszXmlName) : SHostWnd(pszXmlName) {}

SHostDialog::~SHostDialog() = default;

INT_PTR SHostDialog::DoModal(HWND hParent) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app) {
        return -1;
    }
    m_bEnded = FALSE;
    m_nRetCode = IDCANCEL;
    // A window made before (and perhaps placed by its maker) keeps its place.
    const bool madeHere = !IsWindow();
    if (madeHere && !Create(hParent, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0, 0)) {
        return -1;
    }
    RECT created{};
    GetWindowRect(&created);
    SendMessage(WM_INITDIALOG, 0, 0);
    // A dialog that did not place itself while it started opens centred on
    // its owner (on the work area without a shown one), so that a run
    // without a window manager does not stack every dialog at 0,0.
    RECT placed{};
    if (madeHere && !m_bEnded && IsWindow() && GetWindowRect(&placed) && placed.left == created.left &&
        placed.top == created.top) {
        const bool ownerShown =
            hParent && ::IsWindow(hParent) && ::IsWindowVisible(hParent) && !::IsIconic(hParent);
        CenterWindow(ownerShown ? hParent : nullptr);
    }
    BOOL ownerWasEnabled = FALSE;
    if (hParent && ::IsWindow(hParent)) {
        ownerWasEnabled = ::IsWindowEnabled(hParent);
        if (ownerWasEnabled) {
            ::EnableWindow(hParent, FALSE);
        }
    }
    if (!m_bEnded && IsWindow()) {
        ShowWindow(SW_SHOWNORMAL);
        IMsgLoopFactory* factory = app->GetMsgLoopFactory();
        SMessageLoop* loop = factory ? factory->CreateMsgLoop() : new SMessageLoop();
        m_pMsgLoop = loop;
        int exitCode = loop->Run();
        m_pMsgLoop = nullptr;
        bool quitArrived = !m_bEnded;
        if (factory) {
            factory->DestroyMsgLoop(loop);
        } else {
            delete loop;
        }
        if (quitArrived) {
            // The loop ended on WM_QUIT: the dialog ends as cancelled, and
            // the loop outside must see the quit too.
            m_nRetCode = IDCANCEL;
            PostQuitMessage(exitCode);
        }
    }
    if (hParent && ownerWasEnabled && ::IsWindow(hParent)) {
        ::EnableWindow(hParent, TRUE);
    }
    if (IsWindow()) {
        DestroyWindow();
    }
    return m_nRetCode;
}

void SHostDialog::EndDialog(INT_PTR nResult) {
    m_nRetCode = nResult;
    m_bEnded = TRUE;
    if (IsWindow()) {
        ShowWindow(SW_HIDE);
    }
    if (m_pMsgLoop) {
        m_pMsgLoop->Quit();
    }
}

BOOL SHostDialog::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                       DWORD dwMsgMapID) {
    if (uMsg == WM_CLOSE) {
        EndDialog(IDCANCEL);
        lResult = 0;
        return TRUE;
    }
    if (uMsg == WM_DESTROY && m_pMsgLoop && !m_bEnded) {
        // Destroyed from outside while running: end the nested loop.
        m_bEnded = TRUE;
        m_pMsgLoop->Quit();
    }
    return SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL SHostDialog::_HandleEvent(EventArgs* pEvt) {
    if (pEvt->GetID() == EVT_CMD && (pEvt->idFrom == IDOK || pEvt->idFrom == IDCANCEL)) {
        EndDialog(pEvt->idFrom);
        return TRUE;
    }
    return SHostWnd::_HandleEvent(pEvt);
}

}  // namespace SOUI
