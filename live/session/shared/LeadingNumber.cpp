#include "LeadingNumber.h"

#include <cJSON.h>

#include <cmath>
#include <limits>

int64_t ParseLeadingNumber(const char* text, int64_t low, int64_t high) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulated as a magnitude that stops growing past every bound.
    const uint64_t cap = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1;
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude >= cap / 10 ? cap : magnitude * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (negative) {
        if (magnitude >= cap) {
            return low;
        }
        int64_t value = -static_cast<int64_t>(magnitude);
        return value < low ? low : value;
    }
    return magnitude > static_cast<uint64_t>(high) ? high : static_cast<int64_t>(magnitude);
}

int64_t ReadJsonNumber(const cJSON* item, int64_t low, int64_t high) {
    if (item == nullptr) {
        return 0;
    }
    if (cJSON_IsString(item) && item->valuestring != nullptr && item->valuestring[0] != '\0') {
        return ParseLeadingNumber(item->valuestring, low, high);
    }
    if (!cJSON_IsNumber(item)) {
        return 0;
    }
    double value = std::trunc(item->valuedouble);
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(low)) {
        return low;
    }
    if (value >= static_cast<double>(high)) {
        return high;
    }
    return static_cast<int64_t>(value);
}
