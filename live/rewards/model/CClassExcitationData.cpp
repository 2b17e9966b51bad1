/*
 * Keeps a reward count per user id and the current gift id behind one lock, and writes the
 * students' counts as a JSON message. Building the message reloads the listed students' counts
 * from the teacher's ini store first, so a value left by SetExcitationNum is replaced by the
 * stored one.
 */
#include "CClassExcitationData.h"

#include <cJSON.h>

#include "CAgoraUser.h"
#include "CTeacherExcitationIni.h"
#include "CUILogic.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

CClassExcitationData* CClassExcitationData::GetInstance() {
    static CClassExcitationData* instance = new CClassExcitationData();
    return instance;
}

void CClassExcitationData::SetGiftId(int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_giftId = id;
}

int CClassExcitationData::GetGiftId() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_giftId;
}

void CClassExcitationData::SetExcitationNum(int uid, int count) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_counts[uid] = count;
}

int CClassExcitationData::GetExcitationNum(int uid) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_counts.find(uid);
    return found == m_counts.end() ? 0 : found->second;
}

// Must be called without m_lock: SetExcitationNum takes it, and a std::mutex cannot be locked
// twice by one thread.
void CClassExcitationData::RefreshExcitationNum(int uid) {
    SetExcitationNum(uid, CTeacherExcitationIni::GetInstance()->GetInt(L"nCount", std::to_wstring(uid)));
}

// One student 7 with count 3 gives {"MsgType":2,"data":[{"uid":7,"ExcitationNum":3}]}; without a
// role logic the array stays empty.
std::string CClassExcitationData::BuildExcitationNumMsg() {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "MsgType", 2);
    cJSON* data = cJSON_AddArrayToObject(root, "data");
    CUILogic* logic = LiveRoleLogic();
    if (logic != nullptr) {
        for (CAgoraUser* user : logic->GetStudentList()) {
            int uid = user->GetUid();
            RefreshExcitationNum(uid);
            cJSON* entry = cJSON_CreateObject();
            cJSON_AddNumberToObject(entry, "uid", uid);
            cJSON_AddNumberToObject(entry, "ExcitationNum", GetExcitationNum(uid));
            cJSON_AddItemToArray(data, entry);
        }
    }
    // Null when cJSON cannot allocate the text; the caller then gets an empty string.
    char* text = cJSON_PrintUnformatted(root);
    std::string result = text != nullptr ? text : "";
    cJSON_free(text);
    cJSON_Delete(root);
    return result;
}
