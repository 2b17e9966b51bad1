// Dialogs of the MFC subset: CDialog made from a template of the program's
// resource table, run modally in a nested message loop, and CDialogEx, the
// dialog with extended visual support (nothing is drawn here, so it adds no
// behaviour of its own).
#pragma once

#include "afxwin.h"
#include "AfxResources.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Makes the dialog from its template, sends WM_INITDIALOG, shows it and
    // runs a nested loop until EndDialog; the window is destroyed before it
    // returns. -1 when the template is missing or the window cannot be made,
    // and when a WM_QUIT ends the loop (the quit is posted again for the loop
    // outside).
    virtual INT_PTR DoModal();
    // Ends the modal loop with the result once the current message is handled.
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    // A command that no map of the dialog handles goes to the application.
    BOOL OnCmdMsg(UINT nID, int nCode) override;

    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

    // The dialog's default procedure: WM_CLOSE becomes the IDCANCEL command.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    BOOL _CreateFromTemplate(const AFX_DLGTEMPLATE& dialogTemplate, HWND hWndParent);
    void _RunModalLoop();

    bool m_bContinueModal = false;
    INT_PTR m_nModalResult = -1;
};

class CDialogEx : public CDialog {
public:
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}
};
