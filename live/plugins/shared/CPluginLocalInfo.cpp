#include "CPluginLocalInfo.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "StringHelper.h"

CPluginLocalInfo::CPluginLocalInfo() = default;

CPluginLocalInfo::~CPluginLocalInfo() = default;

bool CPluginLocalInfo::_ParseUserData(const char* text) {
    // CLocalData logs a list that yields nothing; nothing is logged here.
    cJSON* root = cJSON_Parse(text != nullptr ? text : "");
    if (root == nullptr) {
        return false;
    }
    const cJSON* info = cJSON_GetObjectItemCaseSensitive(root, "info");
    if (!cJSON_IsArray(info)) {
        cJSON_Delete(root);
        return false;
    }
    // A record of the wrong shape or a field of the wrong type makes the
    // whole list malformed: nothing of it is taken.
    bool mistyped = false;
    std::deque<CPluginLocalItem> read;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, info) {
        if (!cJSON_IsObject(element)) {
            mistyped = true;
            continue;
        }
        CPluginLocalItem item;
        const cJSON* uid = cJSON_GetObjectItemCaseSensitive(element, "uid");
        if (cJSON_IsNumber(uid)) {
            item.uid = uid->valueint;
        } else if (uid != nullptr) {
            mistyped = true;
        }
        struct Field {
            const char* key;
            std::wstring* value;
        } fields[] = {{"name", &item.name}, {"ver", &item.ver}, {"installPath", &item.installPath}};
        for (const Field& field : fields) {
            const cJSON* value = cJSON_GetObjectItemCaseSensitive(element, field.key);
            if (cJSON_IsString(value) && value->valuestring != nullptr) {
                *field.value = Utf8ToUnicode(value->valuestring);
            } else if (value != nullptr) {
                mistyped = true;
            }
        }
        read.push_back(item);
    }
    cJSON_Delete(root);
    if (mistyped || read.empty()) {
        return false;
    }
    m_items.insert(m_items.end(), read.begin(), read.end());
    return true;
}

bool CPluginLocalInfo::_PackUserData(char** text) {
    cJSON* root = cJSON_CreateObject();
    cJSON* info = cJSON_AddArrayToObject(root, "info");
    for (const CPluginLocalItem& item : m_items) {
        cJSON* record = cJSON_CreateObject();
        cJSON_AddNumberToObject(record, "uid", item.uid);
        cJSON_AddStringToObject(record, "name", UnicodeToUtf8(item.name).c_str());
        cJSON_AddStringToObject(record, "ver", UnicodeToUtf8(item.ver).c_str());
        cJSON_AddStringToObject(record, "installPath", UnicodeToUtf8(item.installPath).c_str());
        cJSON_AddItemToArray(info, record);
    }
    char* printed = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    if (printed == nullptr) {
        return false;
    }
    // The caller frees with free(): hand over a malloc'ed copy.
    size_t length = strlen(printed);
    *text = static_cast<char*>(malloc(length + 1));
    if (*text != nullptr) {
        memcpy(*text, printed, length + 1);
    }
    cJSON_free(printed);
    return *text != nullptr;
}

bool CPluginLocalInfo::GetPluginItem(int uid, CPluginLocalItem& out) const {
    for (const CPluginLocalItem& item : m_items) {
        if (item.uid == uid) {
            out = item;
            return true;
        }
    }
    return false;
}

void CPluginLocalInfo::SetPluginItem(const CPluginLocalItem& item) {
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const CPluginLocalItem& held) { return held.uid == item.uid; }),
                  m_items.end());
    m_items.push_front(item);
}
