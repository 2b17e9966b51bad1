// A host window run as a modal dialog: DoModal creates it owned by the given
// window, disables the owner, runs a nested message loop until EndDialog and
// answers EndDialog's value.
#pragma once

#include "SHostWnd.h"

#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#endif

namespace SOUI {

class SMessageLoop;

class SHostDialog : public SHostWnd {
    SOUI_CLASS_NAME(SHostDialog, SHostWnd, L"hostdlg")
public:
    explicit SHostDialog(const wchar_t* pszXmlName = nullptr);
    ~SHostDialog() override;

    // -1 when the window cannot be created. A WM_QUIT that arrives while the
    // dialog runs ends it (with IDCANCEL) and is passed on to the loop outside.
    INT_PTR DoModal(HWND hParent = nullptr);
    void EndDialog(INT_PTR nResult);
    BOOL IsModalRunning() const { return m_pMsgLoop != nullptr; }

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;
    // Controls with id IDOK or IDCANCEL end the dialog with that value.
    BOOL _HandleEvent(EventArgs* pEvt) override;

protected:
    INT_PTR m_nRetCode = IDCANCEL;
    BOOL m_bEnded = FALSE;
    SMessageLoop* m_pMsgLoop = nullptr;
};

}  // namespace SOUI
