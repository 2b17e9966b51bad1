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
#include <string>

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
int AddSinkForTesting(Sink sink);
void RemoveSinkForTesting(int id);

}  // namespace Loglane
