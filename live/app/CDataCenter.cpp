#include "CDataCenter.h"

#include <algorithm>
#include <cwctype>

#include "StringHelper.h"

CDataCenter::CDataCenter() = default;

CDataCenter::~CDataCenter() {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    for (CAgoraUser* user : m_users) {
        user->Release();
    }
    m_users.clear();
}

void CDataCenter::AddSignalInfo(const SignalInfo& info) {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    m_signalInfos.push_back(info);
}

std::vector<SignalInfo> CDataCenter::GetSignalInfoList() const {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    return m_signalInfos;
}

const wchar_t* CDataCenter::GetSignature() {
    std::string joined = UnicodeToUtf8(m_appSecret.c_str()) + "&" + UnicodeToUtf8(m_refreshSecret.c_str());
    std::string digest = GetStringMD5(joined);
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    m_signature = Utf8ToUnicode(digest.c_str());
    return m_signature.c_str();
}

void CDataCenter::AddUser(CAgoraUser* user) {
    if (user == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    user->AddRef();
    m_users.push_back(user);
}

std::vector<CAgoraUser*> CDataCenter::GetUserListCopy() const {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    return m_users;
}

CAgoraUser* CDataCenter::FindUser(int uid) {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    for (CAgoraUser* user : m_users) {
        if (user->GetUid() == uid) {
            return user;
        }
    }
    return nullptr;
}

void CDataCenter::SortUsers() {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    // Descending by key; the comparison stores both keys as it goes, so a
    // list of one user keeps its old key.
    std::sort(m_users.begin(), m_users.end(),
              [](CAgoraUser* a, CAgoraUser* b) { return b->UpdateSortKey() < a->UpdateSortKey(); });
}
