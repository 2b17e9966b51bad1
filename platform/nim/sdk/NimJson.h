// The JSON texts that the SDK's exported functions and the wrapper hand each
// other: reading a field, writing a whole number, printing.
//
// cJSON prints every number as a double, through printf and a scanf that
// checks the digits ("%1.15g"): a microsecond or more per field on this
// kind of machine, on the way of every message. The fields of these texts
// are whole numbers and go out as their digits: the same text for every
// value under 10^15, and exact above it.
#pragma once

#include <cjson/cJSON.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

namespace KesNimJson {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

inline std::string StringOf(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? item->valuestring : "";
}

inline int IntOf(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? item->valueint : 0;
}

inline void AddInteger(cJSON* object, const char* name, int64_t value) {
    char digits[24];
    *std::to_chars(digits, digits + sizeof(digits) - 1, value).ptr = '\0';
    cJSON_AddRawToObject(object, name, digits);
}

inline std::string Print(const cJSON* json) {
    char* text = cJSON_PrintUnformatted(json);
    std::string result = text != nullptr ? text : "";
    cJSON_free(text);
    return result;
}

}  // namespace KesNimJson
