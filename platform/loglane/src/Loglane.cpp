#include "Loglane.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

namespace Loglane {
namespace {

struct LogState {
    std::mutex lock;
    FILE* file = nullptr;
    std::string path;
    std::map<int, Sink> sinks;
    int nextSinkId = 1;
    bool toStderr = false;
    bool configured = false;
};

LogState& State() {
    // Never destroyed: lines may still be written from static destructors.
    static LogState* state = new LogState();
    return *state;
}

std::string ProgramPath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return std::string();
    }
    buffer[n] = '\0';
    return buffer;
}

void ConfigureLocked(LogState& s) {
    if (s.configured) {
        return;
    }
    s.configured = true;
    const char* echo = getenv("KES_LOG_STDERR");
    s.toStderr = echo != nullptr && strcmp(echo, "1") == 0;

    std::filesystem::path program = ProgramPath();
    std::filesystem::path folder;
    const char* dir = getenv("KES_LOG_DIR");
    if (dir != nullptr && dir[0] != '\0') {
        folder = dir;
    } else {
        folder = program.parent_path() / "Logs";
    }
    std::string name = program.filename().string();
    if (name.empty()) {
        name = "program";
    }
    s.path = (folder / (name + ".log")).string();
}

void OpenLocked(LogState& s) {
    if (s.file != nullptr) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(s.path).parent_path(), ec);
    s.file = fopen(s.path.c_str(), "a");
}

bool IsControl(const std::string& text, size_t at, size_t& length) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    length = 1;
    if (c < 0x20 || c == 0x7F) {
        return true;
    }
    // The same in UTF-8: C1 controls (U+0080 to U+009F, NEL among them) and
    // the line and paragraph separators U+2028 and U+2029.
    unsigned char next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
        length = 2;
        return true;
    }
    if (c == 0xE2 && next == 0x80 && at + 2 < text.size() &&
        (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
        length = 3;
        return true;
    }
    return false;
}

// A line's text comes partly from outside (command-line values, ids read
// from files, answers of servers): a line break in it would start a forged
// line of its own. Every control character is written in one form, each of
// its bytes as "\xHH", here where every line passes, so that one call is
// always one line and no caller has to clean its values.
std::string EscapeControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        if (!IsControl(text, at, length)) {
            out += text[at++];
            continue;
        }
        for (size_t i = 0; i < length; ++i, ++at) {
            char escaped[5];
            snprintf(escaped, sizeof(escaped), "\\x%02X", static_cast<unsigned char>(text[at]));
            out += escaped;
        }
    }
    return out;
}

bool HasControls(const std::string& text) {
    for (size_t at = 0; at < text.size(); ++at) {
        // Every control starts with one of these bytes: the whole check
        // only for them, as this runs over every byte of every line.
        unsigned char c = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        if ((c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xE2) && IsControl(text, at, length)) {
            return true;
        }
    }
    return false;
}

// Bumped in the child of a fork: its one thread is not the parent's.
std::atomic<unsigned> g_forks{0};

// The calling thread's system id, asked of the system once per thread (a
// system call costs a microsecond on a virtual machine).
long ThreadId() {
    static const int registered = pthread_atfork(nullptr, nullptr, [] { ++g_forks; });
    (void)registered;
    thread_local unsigned forks = ~0u;
    thread_local long tid = 0;
    const unsigned now = g_forks.load(std::memory_order_relaxed);
    if (forks != now) {
        forks = now;
        tid = static_cast<long>(syscall(SYS_gettid));
    }
    return tid;
}

// "YYYY-MM-DD HH:MM:SS.mmm" in local time; the date and time of the second
// are worked out once per second and thread.
void Stamp(char (&stamp)[96]) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    thread_local time_t second = -1;
    thread_local char secondText[64];
    if (now.tv_sec != second) {
        struct tm local;
        localtime_r(&now.tv_sec, &local);
        snprintf(secondText, sizeof(secondText), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                 local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        second = now.tv_sec;
    }
    snprintf(stamp, sizeof(stamp), "%s.%03ld", secondText, now.tv_nsec / 1000000);
}

void Write(Level level, const char* format, va_list args) {
    char stackBuffer[1024];
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    std::string text;
    if (needed < 0) {
        text = format;
    } else if (static_cast<size_t>(needed) < sizeof(stackBuffer)) {
        text.assign(stackBuffer, needed);
    } else {
        text.resize(static_cast<size_t>(needed) + 1);
        vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<size_t>(needed));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (HasControls(text)) {
        text = EscapeControls(text);
    }

    char stamp[96];
    Stamp(stamp);
    char head[160];
    int headLength = snprintf(head, sizeof(head), "%s [%ld] %s ", stamp, ThreadId(),
                              level == Level::Error ? "ERROR" : "INFO ");
    std::string line;
    line.reserve(static_cast<size_t>(headLength) + text.size() + 1);
    line.append(head, static_cast<size_t>(headLength)).append(text).push_back('\n');

    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    ConfigureLocked(s);
    OpenLocked(s);
    if (s.file != nullptr) {
        fwrite(line.data(), 1, line.size(), s.file);
        fflush(s.file);
    }
    if (s.toStderr) {
        fwrite(line.data(), 1, line.size(), stderr);
    }
    for (auto& entry : s.sinks) {
        entry.second(level, text);
    }
}

}  // namespace

void InfoLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(Level::Info, format, args);
    va_end(args);
}

void ErrorLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(Level::Error, format, args);
    va_end(args);
}

std::string GetLogFilePath() {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    ConfigureLocked(s);
    return s.path;
}

void Close() {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.file != nullptr) {
        fclose(s.file);
        s.file = nullptr;
    }
}

int AddSinkForTesting(Sink sink) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    int id = s.nextSinkId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void RemoveSinkForTesting(int id) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sinks.erase(id);
}

}  // namespace Loglane
