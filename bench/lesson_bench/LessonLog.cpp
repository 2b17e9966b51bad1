/*
 * Turns single log lines into values that can be compared: a time stamp, a message id or a user
 * id. The line readers look for a fixed marker and report a line that doesn't fit with -1, an
 * empty string or false, so a caller can try each of them on any line. Stamps and the wall clock
 * share one epoch and unit and can be subtracted directly.
 */
#include "LessonLog.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lessonbench {

int64_t LogStampMs(const std::string& line) {
    int year, month, day, hour, minute, second, millis;
    int used = 0;
    // The %n count isn't part of sscanf's result, so seven numbers are expected. It must come to
    // 23, the full width of the stamp, which rejects shortened fields such as a one-digit month.
    if (line.size() < 23 ||
        sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%n", &year, &month, &day, &hour, &minute, &second,
               &millis, &used) != 7 ||
        used != 23) {
        return -1;
    }
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1)) {
        return -1;
    }
    return static_cast<int64_t>(seconds) * 1000 + millis;
}

int64_t WallNowMs() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string SentPageTurnId(const std::string& line) {
    static const std::string kSent = "CLoginLogic::_SendMsgThread[";
    static const std::string kId = "\"msgID\":\"";
    size_t at = line.find(kSent);
    // Both searches start at the sender's marker, so text earlier in the line can't match.
    if (at == std::string::npos || line.find("\"goPage\"", at) == std::string::npos) {
        return std::string();
    }
    size_t id = line.find(kId, at);
    if (id == std::string::npos) {
        return std::string();
    }
    id += kId.size();
    size_t end = line.find('"', id);
    return end == std::string::npos ? std::string() : line.substr(id, end - id);
}

std::string HandledMsgId(const std::string& line) {
    static const std::string kHandled = "DealMsg( msgId = ";
    size_t at = line.find(kHandled);
    // "Do not DealMsg( msgId = ...)" is a repeat that was skipped.
    if (at == std::string::npos || (at >= 7 && line.compare(at - 7, 7, "Do not ") == 0)) {
        return std::string();
    }
    at += kHandled.size();
    size_t end = line.find(')', at);
    return end == std::string::npos ? std::string() : line.substr(at, end - at);
}

bool JoinedUid(const std::string& line, uint32_t& uid) {
    static const std::string kJoined = "CLiveDlg::OnEIDUserJoined(";
    size_t at = line.find(kJoined);
    if (at == std::string::npos) {
        return false;
    }
    char* end = nullptr;
    unsigned long value = std::strtoul(line.c_str() + at + kJoined.size(), &end, 10);
    // The number must run right up to the closing parenthesis; otherwise uid is left untouched.
    if (end == nullptr || *end != ')') {
        return false;
    }
    uid = static_cast<uint32_t>(value);
    return true;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Ranks count from 1: five values with p 0.5 give ceil(2.5) = 3, so index 2. The clamps below
    // keep p = 0 at the first value and a rank that is too high at the last.
    size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace lessonbench
