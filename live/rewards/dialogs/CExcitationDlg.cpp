#include "CExcitationDlg.h"

#include <cJSON.h>

#include "CAgoraUser.h"
#include "CClassExcitationData.h"
#include "CDataCenter.h"
#include "CExcitationAnimationDlg.h"
#include "CExcitationAnimationList.h"
#include "CLoginLogic.h"
#include "CTeacherExcitationIni.h"
#include "CTitleAdapter.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "Loglane.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

using namespace SOUI;

namespace {

std::vector<CAgoraUser*> Students() {
    CUILogic* logic = LiveRoleLogic();
    return logic != nullptr ? logic->GetStudentList() : std::vector<CAgoraUser*>();
}

}  // namespace

CExcitationDlg::CExcitationDlg() : SHostDialog(L"LAYOUT:XML_TEACHER_EXCITATION") {}
CExcitationDlg::~CExcitationDlg() = default;

BOOL CExcitationDlg::OnInitDialog(HWND, LPARAM) {
    m_pFirst = FindChildByName2<SCheckBox>(L"first_student");
    m_pSecond = FindChildByName2<SCheckBox>(L"second_student");
    m_pThird = FindChildByName2<SCheckBox>(L"third_student");
    m_checkBoxes.clear();
    for (SCheckBox* box : {m_pFirst, m_pSecond, m_pThird}) {
        if (box) {
            box->SetVisible(FALSE, TRUE);
            m_checkBoxes.push_back(box);
        }
    }
    m_pSendMsgTitle = FindChildByName(L"send_msg_title");

    std::vector<CAgoraUser*> students = Students();
    if (students.size() < 2 && m_pSendMsgTitle) {
        m_pSendMsgTitle->SetVisible(FALSE, TRUE);
    }
    size_t next = 0;
    for (CAgoraUser* student : students) {
        if (student->GetUid() == m_nStudentUid) {
            m_strStudentName = student->GetName();
            continue;
        }
        if (next >= m_checkBoxes.size()) {
            // Only three boxes: the others cannot be offered in this dialog.
            Loglane::InfoLog("CExcitationDlg::OnInitDialog() student %d not offered: no box left",
                             student->GetUid());
            continue;
        }
        SCheckBox* box = m_checkBoxes[next++];
        box->SetWindowText(student->GetName());
        box->SetToolTipText(student->GetName());
        box->SetUserData(static_cast<ULONG_PTR>(static_cast<unsigned int>(student->GetUid())));
        box->SetVisible(TRUE, TRUE);
    }
    if (SWindow* title = FindChildByName(L"student_name_title")) {
        title->SetWindowText((m_strStudentName + L"|给Ta发送奖励").c_str());
    }
    CExcitationAnimationList::GetInstance()->InitStudentLists();
    m_pTileView = FindChildByName2<STileView>(L"lv_table_tile");
    if (m_pTileView) {
        SAutoRefPtr<ILvAdapter> adapter(new CTitleAdapter(m_nStudentUid), false);
        m_pTileView->SetAdapter(adapter);
    }
    return TRUE;
}

void CExcitationDlg::OnClose() {
    EndDialog(0);
}

std::string CExcitationDlg::_BuildClassMessage(const UsIncentiveItem& item) const {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "MsgType", 1);
    cJSON* uids = cJSON_AddArrayToObject(root, "ExcitationUid");
    for (int uid : m_rewardedUids) {
        cJSON_AddItemToArray(uids, cJSON_CreateNumber(uid));
    }
    cJSON_AddNumberToObject(root, "GiftID", item.id);
    cJSON_AddNumberToObject(root, "type", item.type);
    cJSON* data = cJSON_AddArrayToObject(root, "data");
    CClassExcitationData* counts = CClassExcitationData::GetInstance();
    for (CAgoraUser* student : Students()) {
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddNumberToObject(entry, "uid", student->GetUid());
        cJSON_AddNumberToObject(entry, "ExcitationNum", counts->GetExcitationNum(student->GetUid()));
        cJSON_AddItemToArray(data, entry);
    }
    char* text = cJSON_PrintUnformatted(root);
    std::string result = text != nullptr ? text : "";
    cJSON_free(text);
    cJSON_Delete(root);
    return result;
}

std::wstring CExcitationDlg::_BuildMoreNames() const {
    std::wstring names;
    for (SCheckBox* box : {m_pFirst, m_pSecond, m_pThird}) {
        if (box && box->IsChecked()) {
            if (!names.empty()) {
                names += L",";
            }
            names += box->GetWindowText().c_str();
        }
    }
    if (!names.empty()) {
        names += L"也奖励成功!";
    }
    return names;
}

void CExcitationDlg::OnSend() {
    int sel = m_pTileView ? m_pTileView->GetSel() : -1;
    UsIncentiveItem item;
    CExcitationAnimationList* list = CExcitationAnimationList::GetInstance();
    if (sel < 0 || !list->GetAnimation(sel, item)) {
        return;
    }
    m_rewardedUids.clear();
    if (m_nStudentUid != 0) {
        m_rewardedUids.push_back(m_nStudentUid);
    }
    for (SCheckBox* box : {m_pFirst, m_pSecond, m_pThird}) {
        if (box && box->IsChecked() && box->GetUserData() != 0) {
            m_rewardedUids.push_back(static_cast<int>(static_cast<unsigned int>(box->GetUserData())));
        }
    }
    CTeacherExcitationIni* ini = CTeacherExcitationIni::GetInstance();
    for (int uid : m_rewardedUids) {
        std::wstring section = std::to_wstring(uid);
        ini->Increment(std::to_wstring(item.id), section);
        ini->Increment(L"nCount", section);
        CClassExcitationData::GetInstance()->RefreshExcitationNum(uid);
        list->AddStudentCount(sel, uid);
    }
    CLoginLogic* login = LiveSession();
    std::string message = _BuildClassMessage(item);
    if (login != nullptr) {
        login->SendClassExcitation(message.c_str());
    }
    EndDialog(0);

    CDataCenter* data = LiveData();
    CWebRequest* web = LiveWebRequest();
    if (data != nullptr && web != nullptr) {
        std::wstring ids;
        for (int uid : m_rewardedUids) {
            if (!ids.empty()) {
                ids += L",";
            }
            ids += std::to_wstring(uid);
        }
        int identity = login != nullptr ? login->GetIdentity() : 0;
        web->Request_AddIncentiveRecord(data->GetLessonID(), data->GetUid(), ids.c_str(), item.id, identity,
                                        data);
    }

    std::wstring moreNames = _BuildMoreNames();
    CClassExcitationData::GetInstance()->SetGiftId(item.id);
    CExcitationAnimationDlg animation;
    animation.SetTeacherSide(1);
    animation.SetExcitationName(m_strStudentName);
    animation.SetMoreNames(moreNames);
    animation.DoModal(m_hWnd);
}
