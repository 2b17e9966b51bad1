#include "CPluginPageInfoMgr.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Loglane.h"
#include "StringHelper.h"

namespace {

const char* const kRequiredKeys[] = {"appName",  "isDefault", "name",       "pCode",
                                     "showType", "url",       "outSiteUrl", "webId"};

// A number field: a non-empty string gives its leading decimal value (as
// atoi would, kept within int), anything else the JSON number's integer, 1
// for true and 0 for the rest.
int ReadNumber(const cJSON* value) {
    if (cJSON_IsString(value) && value->valuestring != nullptr && value->valuestring[0] != '\0') {
        errno = 0;
        long long number = strtoll(value->valuestring, nullptr, 10);
        if (number > INT_MAX) {
            return INT_MAX;
        }
        if (number < INT_MIN) {
            return INT_MIN;
        }
        return static_cast<int>(number);
    }
    if (cJSON_IsNumber(value)) {
        return value->valueint;  // cJSON keeps it within int
    }
    return cJSON_IsTrue(value) ? 1 : 0;
}

std::wstring ReadText(const cJSON* value) {
    if (cJSON_IsString(value) && value->valuestring != nullptr) {
        return Utf8ToUnicode(value->valuestring);
    }
    return std::wstring();
}

}  // namespace

CPluginPageInfoMgr::CPluginPageInfoMgr() = default;

CPluginPageInfoMgr::~CPluginPageInfoMgr() {
    Clear();
}

int CPluginPageInfoMgr::ParsePageInfo(const cJSON* array) {
    if (array == nullptr) {
        return 0;
    }
    if (!cJSON_IsArray(array)) {
        Loglane::ErrorLog("CPluginPageInfoMgr::ParsePageInfo: the page list is not an array");
        return 0;
    }
    int position = 0;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, array) {
        ++position;
        bool complete = cJSON_IsObject(element);
        for (const char* key : kRequiredKeys) {
            complete = complete && cJSON_GetObjectItem(element, key) != nullptr;
        }
        if (!complete) {
            Loglane::ErrorLog("CPluginPageInfoMgr::ParsePageInfo: page %d is incomplete, skipped", position);
            continue;
        }
        CPluginPageInfo info;
        info.appName = ReadText(cJSON_GetObjectItem(element, "appName"));
        info.name = ReadText(cJSON_GetObjectItem(element, "name"));
        info.url = ReadText(cJSON_GetObjectItem(element, "url"));
        info.outSiteUrl = ReadText(cJSON_GetObjectItem(element, "outSiteUrl"));
        info.isDefault = ReadNumber(cJSON_GetObjectItem(element, "isDefault"));
        info.pCode = ReadNumber(cJSON_GetObjectItem(element, "pCode"));
        info.showType = ReadNumber(cJSON_GetObjectItem(element, "showType"));
        info.webId = ReadNumber(cJSON_GetObjectItem(element, "webId"));
        info.order = position;
        const cJSON* name = cJSON_GetObjectItem(element, "name");
        m_names.push_back(cJSON_IsString(name) && name->valuestring != nullptr ? name->valuestring : "");
        AddPage(info);
    }
    return 1;
}

void CPluginPageInfoMgr::AddPage(const CPluginPageInfo& info) {
    CPluginPageInfo* copy = new CPluginPageInfo(info);
    m_pages.push_back(copy);
    if (copy->pCode > 0) {
        m_codes.emplace(copy->pCode, copy);  // the first page of a code stays
    }
}

int CPluginPageInfoMgr::AddLinkPage(const cJSON* obj, const std::set<int>* codes) {
    if (obj == nullptr) {
        return 0;
    }
    const cJSON* link = cJSON_GetObjectItem(obj, "linkUrl");
    (void)cJSON_GetObjectItem(obj, "ideMode");  // read, not used
    const bool hasCodes = codes != nullptr && !codes->empty();
    CPluginPageInfo info;
    info.isDefault = 1;
    info.order = 1;
    info.url = ReadText(link);
    if (hasCodes) {
        info.pCode = *codes->begin();
    }
    if (link != nullptr && hasCodes) {
        info.showType = 5;
    } else if (link != nullptr) {
        info.showType = 1;
    } else if (hasCodes) {
        info.showType = 3;
    } else {
        return 0;
    }
    AddPage(info);
    return 1;
}

std::string CPluginPageInfoMgr::GetPageName(size_t index) const {
    return index < m_names.size() ? m_names[index] : std::string();
}

const CPluginPageInfo* CPluginPageInfoMgr::FindPageByCode(int code) const {
    auto it = m_codes.find(code);
    return it == m_codes.end() ? nullptr : it->second;
}

void CPluginPageInfoMgr::Clear() {
    for (CPluginPageInfo* info : m_pages) {
        delete info;
    }
    m_pages.clear();
    m_codes.clear();
}
