// Reading the members of a received classroom message's "opParam1" object
// for the roles. Keys are looked up without regard to case. Uids, ids and
// sizes are JSON numbers: a uid written as an unsigned 32-bit value comes
// back as the same bits (a student of uid 2^31 or more finds himself), any
// other type reads 0. Texts inside an embedded JSON text follow the lenient
// integer rule of the REST answers: a number, or a decimal text.
#pragma once

#include <cJSON.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace rolemsg {

inline const cJSON* Item(const cJSON* object, const char* key) {
    return cJSON_IsObject(object) ? cJSON_GetObjectItem(object, key) : nullptr;
}

inline bool Has(const cJSON* object, const char* key) {
    return Item(object, key) != nullptr;
}

// A number as the int of the same 32 bits; beyond 32 bits or not a number, 0.
inline int NumberValue(const cJSON* item) {
    if (!cJSON_IsNumber(item)) {
        return 0;
    }
    double value = item->valuedouble;
    if (value >= 2147483648.0 && value < 4294967296.0) {
        return static_cast<int>(static_cast<uint32_t>(value));
    }
    if (value >= -2147483648.0 && value < 2147483648.0) {
        return static_cast<int>(value);
    }
    return 0;
}

inline int Number(const cJSON* object, const char* key) {
    return NumberValue(Item(object, key));
}

// A number, or a text read as a decimal number (the uid rule as above);
// anything else 0.
inline int LenientValue(const cJSON* item) {
    if (cJSON_IsString(item) && item->valuestring != nullptr) {
        char* end = nullptr;
        long long value = std::strtoll(item->valuestring, &end, 10);
        if (end == item->valuestring || value < -2147483648LL || value > 4294967295LL) {
            return 0;
        }
        return static_cast<int>(static_cast<uint32_t>(value));
    }
    return NumberValue(item);
}

inline int Lenient(const cJSON* object, const char* key) {
    return LenientValue(Item(object, key));
}

// A text member; null when absent or not a text.
inline const char* Text(const cJSON* object, const char* key) {
    return cJSON_GetStringValue(Item(object, key));
}

// 1 when "opType2" is the text "open".
inline int OpenFlag(const cJSON* opParam1) {
    const char* opType2 = Text(opParam1, "opType2");
    return opType2 != nullptr && std::string(opType2) == "open" ? 1 : 0;
}

}  // namespace rolemsg
