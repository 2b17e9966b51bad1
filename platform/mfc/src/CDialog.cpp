#include "afxdialogex.h"

#include "KesWideText.h"
#include "Loglane.h"

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

// clang-format off
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    {WM_INITDIALOG, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {
         return static_cast<ThisClass*>(target)->OnInitDialog();
     }},
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()
    // clang-format on

    BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode) {
    if (CWnd::OnCmdMsg(nID, nCode)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::EndDialog(int nResult) {
    if (!m_bContinueModal) {
        return;
    }
    m_nModalResult = nResult;
    m_bContinueModal = false;
    // Wakes the loop when it is waiting rather than handling a message.
    PostMessage(WM_NULL);
}

BOOL CDialog::_CreateFromTemplate(const AFX_DLGTEMPLATE& dialogTemplate, HWND hWndParent) {
    if (!CreateFrameworkWindow(dialogTemplate.dwExStyle, L"#32770", dialogTemplate.lpszCaption,
                               dialogTemplate.dwStyle & ~static_cast<DWORD>(WS_VISIBLE), dialogTemplate.x,
                               dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy, hWndParent)) {
        return FALSE;
    }
    for (int i = 0; i < dialogTemplate.nItems; ++i) {
        const AFX_DLGITEMTEMPLATE& item = dialogTemplate.pItems[i];
        HWND control = ::CreateWindowExW(
            0, item.lpszClassName, item.lpszText, item.dwStyle | WS_CHILD, item.x, item.y, item.cx, item.cy,
            m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.nID)), nullptr, nullptr);
        if (control == nullptr) {
            Loglane::ErrorLog("CDialog::DoModal: control %u of template %u could not be made", item.nID,
                              m_nIDTemplate);
            return FALSE;
        }
    }
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    const AFX_DLGTEMPLATE* dialogTemplate = AfxFindDialogTemplate(m_nIDTemplate);
    if (dialogTemplate == nullptr) {
        Loglane::ErrorLog("CDialog::DoModal: no dialog template %u", m_nIDTemplate);
        return -1;
    }
    HWND hWndParent = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
    bool parentEnabled = hWndParent != nullptr && ::IsWindowEnabled(hWndParent);
    if (parentEnabled) {
        ::EnableWindow(hWndParent, FALSE);
    }
    m_nModalResult = -1;
    m_bContinueModal = true;
    if (!_CreateFromTemplate(*dialogTemplate, hWndParent)) {
        DestroyWindow();
        m_bContinueModal = false;
    } else {
        SendMessage(WM_INITDIALOG, 0, 0);
        if (m_bContinueModal && m_hWnd != nullptr) {
            ShowWindow(SW_SHOWNORMAL);
            _RunModalLoop();
        }
        DestroyWindow();
    }
    if (parentEnabled && ::IsWindow(hWndParent)) {
        ::EnableWindow(hWndParent, TRUE);
    }
    return m_nModalResult;
}

void CDialog::_RunModalLoop() {
    while (m_bContinueModal && m_hWnd != nullptr) {
        MSG msg;
        KES_LOOP_STEP step = KesGetMessageTimeout(&msg, INFINITE);
        if (step == KES_LOOP_QUIT) {
            // The quit belongs to the loop outside: the dialog ends unanswered.
            int code = static_cast<int>(msg.wParam);
            if (CWinApp* app = AfxGetApp()) {
                app->NoteQuit(code);
            }
            m_bContinueModal = false;
            m_nModalResult = -1;
            PostQuitMessage(code);
            return;
        }
        if (step == KES_LOOP_MESSAGE) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}
