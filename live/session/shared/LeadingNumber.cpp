#include "LeadingNumber.h"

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
