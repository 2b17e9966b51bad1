#include "CExcitationAnimationDlg.h"

#include "CAgoraUser.h"
#include "CClassExcitationData.h"
#include "CDataCenter.h"
#include "CExcitationAnimationList.h"
#include "Loglane.h"
#include "LiveAccess.h"
#include "SControlCenter.h"
#include "SGifPlayer.h"
#include "StringHelper.h"

using namespace SOUI;

CExcitationAnimationDlg::CExcitationAnimationDlg() : SHostDialog(L"LAYOUT:XML_EXCITATION_ANIMATION") {}
CExcitationAnimationDlg::~CExcitationAnimationDlg() = default;

BOOL CExcitationAnimationDlg::OnInitDialog(HWND, LPARAM) {
    m_pMoreNameImgBk = FindChildByName(L"MoreNameImgBk");
    m_pMoreNameText = FindChildByName(L"MoreNameText");
    m_pMoreNameImg = FindChildByName(L"MoreNameImg");
    for (SWindow* w : {m_pMoreNameImgBk, m_pMoreNameText, m_pMoreNameImg}) {
        if (w) {
            w->SetVisible(FALSE, TRUE);
        }
    }
    int id = CClassExcitationData::GetInstance()->GetGiftId();
    SWindow* name = FindChildByName(L"ExcitationName");
    if (m_nTeacherSide != 0) {
        if (name) {
            name->SetWindowText(m_strExcitationName.c_str());
        }
        if (!m_strMoreNames.empty()) {
            if (m_pMoreNameText) {
                m_pMoreNameText->SetWindowText(m_strMoreNames.c_str());
            }
            for (SWindow* w : {m_pMoreNameImgBk, m_pMoreNameText, m_pMoreNameImg}) {
                if (w) {
                    w->SetVisible(TRUE, TRUE);
                }
            }
        }
    } else {
        CDataCenter* data = LiveData();
        if (data != nullptr && name != nullptr) {
            auto lock = data->LockUserList();
            for (CAgoraUser* user : data->GetUserList()) {
                if (user->GetUid() == data->GetUid()) {
                    name->SetWindowText(user->GetName());
                    break;
                }
            }
        }
    }
    std::wstring path;
    CExcitationAnimationList::GetInstance()->GetAnimationPath(id, path);
    if (SGifPlayer* player = FindChildByName2<SGifPlayer>(L"ExAnimateLoading")) {
        if (!player->PlayAPNGFile(path.c_str())) {
            Loglane::InfoLog("CExcitationAnimationDlg::OnInitDialog() no animation for id %d (%s)", id,
                             UnicodeToUtf8(path).c_str());
        }
    }
    SetTimer(TIMER_CLOSE, CLOSE_AFTER_MS);
    return 0;
}

void CExcitationAnimationDlg::OnTimer(UINT_PTR idEvent) {
    if (idEvent == TIMER_CLOSE) {
        KillTimer(TIMER_CLOSE);
        EndDialog(0);
        return;
    }
    SetMsgHandled(FALSE);
}
