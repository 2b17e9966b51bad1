// The teacher's exercise editor: a view page with the lesson's current
// exercise and an edit page; publishing sends the text to every student and
// keeps it as the lesson's exercise. While it is shown the role logic
// ignores the teacher's classroom commands.
#pragma once

#include "ILivePracticeWnd.h"
#include "SHostWnd.h"

#include <string>

class CLivePracticeDlg_T : public SOUI::SHostWnd, public KESTRIN::ILivePracticeWnd {
public:
    // The most UTF-8 bytes an exercise may have.
    static const size_t kMaxBytes = 2000;

    CLivePracticeDlg_T();

    void Show(bool show, bool notice) override;
    // 1 when it switched, 0 when the teacher kept the changed text.
    int SwitchMode(bool edit, bool ask);
    void Publish();

    bool IsEditing() const { return m_editing != 0; }
    int GetPublishedId() const { return m_publishedId; }

protected:
    void OnBtnClose();
    void OnBtnEdit();
    void OnEditNotify(SOUI::EventArgs* pEvt);
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    LRESULT OnDoubleClick(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR idEvent);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    EVENT_NAME_COMMAND(L"btn_publish", Publish)
    EVENT_NAME_COMMAND(L"btn_editContent", OnBtnEdit)
    EVENT_NAME_HANDLER(L"txtEditContent", SOUI::EVT_RE_NOTIFY, OnEditNotify)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLivePracticeDlg_T)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    MESSAGE_HANDLER_EX(WM_LBUTTONDBLCLK, OnDoubleClick)
    MSG_WM_TIMER(OnTimer)
    MESSAGE_HANDLER_EX(WM_KEYDOWN, OnKeyDown)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    void _RefreshView();
    void _ShowPublishTip(bool show);

    int m_initialised = 0;
    int m_editing = 0;
    int m_changed = 0;
    std::wstring m_text;
    std::wstring m_publishTime;
    int m_publishedId = 0;
    UINT_PTR m_tipTimer = 0;
    SOUI::SWindow* m_viewContent = nullptr;
    SOUI::SWindow* m_publish = nullptr;
    SOUI::SWindow* m_publishTip = nullptr;
    SOUI::SWindow* m_editView = nullptr;
};
