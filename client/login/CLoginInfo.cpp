#include "CLoginInfo.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>

#include "KesWideText.h"
#include "Loglane.h"

CLoginInfo::CLoginInfo() : m_capacity(10) {}

CLoginInfo::~CLoginInfo() = default;

int CLoginInfo::GetCount() const {
    return static_cast<int>(m_records.size());
}

CLoginRecord* CLoginInfo::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_records[static_cast<size_t>(index)].get();
}

CLoginRecord* CLoginInfo::FindByAccount(const std::wstring& account) const {
    for (const auto& record : m_records) {
        if (record->useraccount == account) {
            return record.get();
        }
    }
    return nullptr;
}

void CLoginInfo::Add(CLoginRecord* record) {
    std::unique_ptr<CLoginRecord> owned(record);
    if (!owned) {
        return;
    }
    bool removed = false;
    for (auto it = m_records.begin(); it != m_records.end();) {
        if ((*it)->uid == owned->uid) {
            it = m_records.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (!removed && GetCount() >= m_capacity) {
        m_records.pop_back();
    }
    m_records.push_front(std::move(owned));
}

void CLoginInfo::Clear() {
    m_records.clear();
}

bool CLoginInfo::_PackUserData(char** text) {
    if (text == nullptr) {
        return false;
    }
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "ver", "1.0");
    cJSON* list = cJSON_AddArrayToObject(root, "userinfo");
    for (const auto& record : m_records) {
        if (record->useraccount.empty()) {
            continue;
        }
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "useraccount", KesWin32::WideToUtf8(record->useraccount).c_str());
        cJSON_AddNumberToObject(item, "uid", record->uid);
        cJSON_AddStringToObject(item, "name", KesWin32::WideToUtf8(record->name).c_str());
        cJSON_AddStringToObject(item, "pwd", KesWin32::WideToUtf8(record->pwd).c_str());
        cJSON_AddStringToObject(item, "logintoken", KesWin32::WideToUtf8(record->logintoken).c_str());
        cJSON_AddBoolToObject(item, "autologin", record->autologin != 0);
        cJSON_AddBoolToObject(item, "savepwd", record->savepwd != 0);
        cJSON_AddNumberToObject(item, "loginidentity", record->loginidentity);
        cJSON_AddItemToArray(list, item);
    }
    char* printed = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    if (printed == nullptr) {
        return false;
    }
    *text = strdup(printed);
    cJSON_free(printed);
    return *text != nullptr;
}

namespace {

void ReadText(const cJSON* item, const char* key, std::wstring& field) {
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(item, key);
    if (cJSON_IsString(value) && value->valuestring != nullptr) {
        field = KesWin32::Utf8ToWide(value->valuestring);
    }
}

void ReadInt(const cJSON* item, const char* key, int& field) {
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(item, key);
    if (cJSON_IsNumber(value)) {
        field = value->valueint;
    }
}

void ReadFlag(const cJSON* item, const char* key, unsigned char& field) {
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(item, key);
    if (value != nullptr) {
        field = (cJSON_IsTrue(value) || (cJSON_IsNumber(value) && value->valueint == 1)) ? 1 : 0;
    }
}

}  // namespace

bool CLoginInfo::_ParseUserData(const char* text) {
    if (text == nullptr) {
        return false;
    }
    cJSON* root = cJSON_Parse(text);
    if (root == nullptr) {
        Loglane::ErrorLog("CLoginInfo: the saved logins are not JSON");
        return false;
    }
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "userinfo");
    int read = 0;
    int skipped = 0;
    if (cJSON_IsArray(list)) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, list) {
            // The list never holds more than its capacity; a longer file is
            // not ours to keep.
            if (GetCount() >= m_capacity) {
                ++skipped;
                continue;
            }
            std::unique_ptr<CLoginRecord> record(new CLoginRecord());
            if (cJSON_IsObject(item)) {
                ReadText(item, "useraccount", record->useraccount);
                ReadInt(item, "uid", record->uid);
                ReadText(item, "name", record->name);
                ReadText(item, "pwd", record->pwd);
                ReadText(item, "logintoken", record->logintoken);
                ReadFlag(item, "autologin", record->autologin);
                ReadFlag(item, "savepwd", record->savepwd);
                ReadInt(item, "loginidentity", record->loginidentity);
            }
            m_records.push_back(std::move(record));
            ++read;
        }
    }
    if (skipped > 0) {
        Loglane::ErrorLog("CLoginInfo: %d saved logins beyond the first %d dropped", skipped, m_capacity);
    }
    cJSON_Delete(root);
    return read > 0;
}
