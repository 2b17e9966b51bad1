// The teacher's reward dialog for one student: the lesson's reward
// animations as tiles with the student's counts, up to three further present
// students to reward along, and sending, which counts the reward locally,
// tells the class, reports it to the service and plays the reward animation.
#pragma once

#include <string>
#include <vector>

#include "SCheckBox.h"
#include "SHostDialog.h"
#include "STileView.h"
#include "UsIncentiveItem.h"

class CExcitationDlg : public SOUI::SHostDialog {
public:
    CExcitationDlg();
    ~CExcitationDlg() override;

    void SetStudentUid(int uid) { m_nStudentUid = uid; }
    int GetStudentUid() const { return m_nStudentUid; }
    // The uids rewarded by the last send, the student first.
    const std::vector<int>& GetRewardedUids() const { return m_rewardedUids; }

protected:
    BOOL OnInitDialog(HWND hWnd, LPARAM lParam);
    void OnClose();
    void OnSend();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"table_btn_close", OnClose)
    EVENT_NAME_COMMAND(L"table_msg_send", OnSend)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CExcitationDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    std::string _BuildClassMessage(const UsIncentiveItem& item) const;
    std::wstring _BuildMoreNames() const;

    SOUI::SCheckBox* m_pFirst = nullptr;
    SOUI::SCheckBox* m_pSecond = nullptr;
    SOUI::SCheckBox* m_pThird = nullptr;
    SOUI::SWindow* m_pSendMsgTitle = nullptr;
    std::vector<SOUI::SCheckBox*> m_checkBoxes;
    std::vector<int> m_rewardedUids;
    SOUI::STileView* m_pTileView = nullptr;
    int m_nStudentUid = 0;
    std::wstring m_strStudentName;
};
