// The logging library of the program: one line per call, with time, thread
// and level, into a log file in the program's "Logs" folder.
//
// The folder is the running program's folder plus "Logs"; the environment
// variable KES_LOG_DIR overrides it. KES_LOG_STDERR=1 also copies each line to
// standard error. Every line is flushed as it is written. Control characters
// in a line's text (line breaks among them) are written as "\xHH" per byte,
// so that one call is always one line.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Loglane {

enum class Level { Info, Error };

void InfoLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrorLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The file the lines go to (created on the first line written).
std::string GetLogFilePath();
// Flushes and closes the file; the next line opens it again.
void Close();

// Tests: a sink that sees every line's text (without the time, thread and
// level prefix, and without a trailing newline) while it is installed.
using Sink = std::function<void(Level, const std::string&)>;
int AddSink(Sink sink);
void RemoveSink(int id);

// Collects the text of every line written while it lives.
class CCaptureSink {
public:
    CCaptureSink();
    ~CCaptureSink();
    CCaptureSink(const CCaptureSink&) = delete;
    CCaptureSink& operator=(const CCaptureSink&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(const std::string& text) const;  // some line contains text
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    int m_id;
};

}  // namespace Loglane
