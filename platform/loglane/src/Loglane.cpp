#include "Loglane.h"

#include <algorithm>
#include <atomic>
#include <charconv>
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
#include <string_view>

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

bool IsControl(std::string_view text, size_t at, size_t& length) {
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
std::string EscapeControls(std::string_view text) {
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

bool HasControls(std::string_view text) {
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

// "YYYY-MM-DD HH:MM:SS.mmm [tid] LEVEL ", the head of a line, into `head`;
// its length. The date and time of the second are worked out once per
// second and thread; the rest goes in digit by digit, as this runs for every
// line and printf's code is cold on a thread that wakes for one.
size_t Head(char (&head)[128], Level level) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    thread_local time_t second = -1;
    thread_local char secondText[64];
    thread_local size_t secondLength = 0;
    if (now.tv_sec != second) {
        struct tm local;
        localtime_r(&now.tv_sec, &local);
        int length =
            snprintf(secondText, sizeof(secondText), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        secondLength = length > 0 ? std::min(static_cast<size_t>(length), sizeof(secondText) - 1) : 0;
        second = now.tv_sec;
    }
    char* at = head;
    memcpy(at, secondText, secondLength);
    at += secondLength;
    const long ms = now.tv_nsec / 1000000;
    *at++ = '.';
    *at++ = static_cast<char>('0' + ms / 100);
    *at++ = static_cast<char>('0' + ms / 10 % 10);
    *at++ = static_cast<char>('0' + ms % 10);
    *at++ = ' ';
    *at++ = '[';
    at = std::to_chars(at, head + sizeof(head), ThreadId()).ptr;
    const char* rest = level == Level::Error ? "] ERROR " : "] INFO  ";
    memcpy(at, rest, 8);
    at += 8;
    return static_cast<size_t>(at - head);
}

void Write(Level level, const char* format, va_list args) {
    // Most lines fit the stack: formatted and put together there, with no
    // allocation on the way.
    char stackBuffer[1024];
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    std::string longText;
    std::string_view text;
    if (needed < 0) {
        text = format;
    } else if (static_cast<size_t>(needed) < sizeof(stackBuffer)) {
        text = std::string_view(stackBuffer, static_cast<size_t>(needed));
    } else {
        longText.resize(static_cast<size_t>(needed) + 1);
        vsnprintf(&longText[0], longText.size(), format, args);
        longText.resize(static_cast<size_t>(needed));
        text = longText;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    std::string escaped;
    if (HasControls(text)) {
        escaped = EscapeControls(text);
        text = escaped;
    }

    char head[128];
    const size_t headLength = Head(head, level);
    const size_t lineLength = headLength + text.size() + 1;
    char lineBuffer[2048];
    std::string longLine;
    char* line = lineBuffer;
    if (lineLength > sizeof(lineBuffer)) {
        longLine.resize(lineLength);
        line = &longLine[0];
    }
    memcpy(line, head, headLength);
    memcpy(line + headLength, text.data(), text.size());
    line[lineLength - 1] = '\n';

    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    ConfigureLocked(s);
    OpenLocked(s);
    if (s.file != nullptr) {
        fwrite(line, 1, lineLength, s.file);
        fflush(s.file);
    }
    if (s.toStderr) {
        fwrite(line, 1, lineLength, stderr);
    }
    if (!s.sinks.empty()) {
        const std::string sinkText(text);
        for (auto& entry : s.sinks) {
            entry.second(level, sinkText);
        }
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
