#include "CWebRequestUtil.h"

#include <cJSON.h>

#include <cmath>
#include <limits>

#include "LeadingNumber.h"
#include "Loglane.h"
#include "StringHelper.h"

namespace {

int64_t ReadNumber(const cJSON* item, int64_t low, int64_t high) {
    return ReadJsonNumber(item, low, high);
}

// The envelope's success value: a number equal to `expected`, or a text of
// digits (blanks and a sign allowed around them) that reads `expected`.
bool IsEnvelopeValue(const cJSON* item, int expected) {
    if (item == nullptr) {
        return false;
    }
    if (cJSON_IsNumber(item)) {
        return item->valuedouble == static_cast<double>(expected);
    }
    if (!cJSON_IsString(item) || item->valuestring == nullptr) {
        return false;
    }
    const char* p = item->valuestring;
    while (*p == ' ') {
        ++p;
    }
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    while (*p == ' ') {
        ++p;
    }
    return *p == '\0' && ParseLeadingNumber(item->valuestring, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()) == expected;
}

}  // namespace

void CWebRequestUtil::DispatchResponse(const WebParserEntry* entry, int status, const char* host,
                                       const char* path, const std::string& body) {
    if (entry == nullptr || entry->parser == nullptr) {
        return;
    }
    entry->parser(status, host, path, body);
    // A query may carry the user key; only the path before it is logged.
    std::string pathText = path != nullptr ? path : "";
    pathText = pathText.substr(0, pathText.find('?'));
    Loglane::InfoLog("CWebRequestUtil::DispatchResponse path:%s status:%d length:%zu", pathText.c_str(),
                     status, body.size());
}

const cJSON* CWebRequestUtil::Member(const cJSON* object, const char* name) {
    if (object == nullptr || name == nullptr || !cJSON_IsObject(object)) {
        return nullptr;
    }
    return cJSON_GetObjectItemCaseSensitive(object, name);
}

int CWebRequestUtil::ReadInt(const cJSON* object, const char* name) {
    return static_cast<int>(
        ReadNumber(Member(object, name), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int64_t CWebRequestUtil::ReadInt64(const cJSON* object, const char* name) {
    return ReadNumber(Member(object, name), std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max());
}

std::string CWebRequestUtil::ReadText(const cJSON* object, const char* name) {
    const cJSON* item = Member(object, name);
    if (item == nullptr || !cJSON_IsString(item) || item->valuestring == nullptr) {
        return std::string();
    }
    return item->valuestring;
}

std::wstring CWebRequestUtil::ReadWText(const cJSON* object, const char* name) {
    return Utf8ToUnicode(ReadText(object, name));
}

std::string CWebRequestUtil::ItemText(const cJSON* item) {
    if (item == nullptr) {
        return std::string();
    }
    if (cJSON_IsString(item) && item->valuestring != nullptr) {
        return item->valuestring;
    }
    if (cJSON_IsNumber(item)) {
        return std::to_string(
            ReadNumber(item, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
    }
    return std::string();
}

bool CWebRequestUtil::IsCodeSuccess(const cJSON* root) {
    return IsEnvelopeValue(Member(root, "code"), 0);
}

bool CWebRequestUtil::IsStateSuccess(const cJSON* root) {
    return IsEnvelopeValue(Member(root, "state"), 1);
}
