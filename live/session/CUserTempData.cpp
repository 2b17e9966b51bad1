/*
 * Converts the practice fields in m_practice to and from a JSON text with one "practice" object.
 * Both directions use the same keys, with wide strings in memory and UTF-8 in the text.
 */
#include "CUserTempData.h"

#include <cJSON.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Loglane.h"
#include "StringHelper.h"

namespace {

// A member that is there but not a text reads as empty text.
void ReadText(const cJSON* object, const char* key, std::wstring& out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    // An absent key leaves out at its previous value.
    if (item == nullptr) {
        return;
    }
    const char* text = cJSON_GetStringValue(item);
    out = text != nullptr ? Utf8ToUnicode(text) : std::wstring();
}

}  // namespace

// True means only that a "practice" object was found; fields missing from it keep their old
// values. On false m_practice is untouched.
bool CUserTempData::_ParseUserData(const char* text) {
    cJSON* root = text != nullptr ? cJSON_Parse(text) : nullptr;
    if (root == nullptr) {
        Loglane::ErrorLog("CUserTempData::_ParseUserData unreadable data");
        return false;
    }
    const cJSON* practice = cJSON_GetObjectItemCaseSensitive(root, "practice");
    bool read = cJSON_IsObject(practice);
    if (read) {
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(practice, "pId");
        // A number such as 1e999 parses as infinity and is skipped, so pId keeps its value.
        if (cJSON_IsNumber(id) && std::isfinite(id->valuedouble)) {
            // cJSON's valueint already saturates at the int range.
            m_practice.pId = id->valueint;
        }
        ReadText(practice, "lessonID", m_practice.lessonID);
        ReadText(practice, "pTime", m_practice.pTime);
        ReadText(practice, "pContent", m_practice.pContent);
    }
    cJSON_Delete(root);
    return read;
}

bool CUserTempData::_PackUserData(char** text) {
    if (text == nullptr) {
        return false;
    }
    // If this creation fails, the add calls tolerate the null parent and printing yields null,
    // which ends in false below.
    cJSON* root = cJSON_CreateObject();
    cJSON* practice = cJSON_AddObjectToObject(root, "practice");
    cJSON_AddNumberToObject(practice, "pId", m_practice.pId);
    cJSON_AddStringToObject(practice, "lessonID", UnicodeToUtf8(m_practice.lessonID).c_str());
    cJSON_AddStringToObject(practice, "pTime", UnicodeToUtf8(m_practice.pTime).c_str());
    cJSON_AddStringToObject(practice, "pContent", UnicodeToUtf8(m_practice.pContent).c_str());
    // This buffer belongs to cJSON's allocator, which hooks can replace, so it is copied into
    // malloc memory before it is handed out.
    char* printed = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    if (printed == nullptr) {
        return false;
    }
    // The caller frees with free().
    size_t size = std::strlen(printed) + 1;
    *text = static_cast<char*>(std::malloc(size));
    if (*text != nullptr) {
        std::memcpy(*text, printed, size);
    }
    cJSON_free(printed);
    return *text != nullptr;
}
