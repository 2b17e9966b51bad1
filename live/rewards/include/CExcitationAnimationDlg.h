// The short modal dialog that plays a class reward's animation for three
// seconds with the rewarded student's name: on the teacher's side with the
// names of the others rewarded with them, on a student's side with the
// student's own name.
#pragma once

#include <string>

#include "SHostDialog.h"

class CExcitationAnimationDlg : public SOUI::SHostDialog {
public:
    enum { TIMER_CLOSE = 1002, CLOSE_AFTER_MS = 3000 };

    CExcitationAnimationDlg();
    ~CExcitationAnimationDlg() override;

    void SetTeacherSide(int teacherSide) { m_nTeacherSide = teacherSide; }
    void SetExcitationName(const std::wstring& name) { m_strExcitationName = name; }
    const std::wstring& GetExcitationName() const { return m_strExcitationName; }
    void SetMoreNames(const std::wstring& names) { m_strMoreNames = names; }
    const std::wstring& GetMoreNames() const { return m_strMoreNames; }

protected:
    BOOL OnInitDialog(HWND hWnd, LPARAM lParam);
    void OnTimer(UINT_PTR idEvent);

    BEGIN_MSG_MAP_EX(CExcitationAnimationDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    int m_nTeacherSide = 0;
    std::wstring m_strExcitationName;
    std::wstring m_strMoreNames;
    SOUI::SWindow* m_pMoreNameImgBk = nullptr;
    SOUI::SWindow* m_pMoreNameImg = nullptr;
    SOUI::SWindow* m_pMoreNameText = nullptr;
};
