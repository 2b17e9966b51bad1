#include "ProcessVariables.h"

#include <cstdlib>
#include <mutex>

extern char** environ;

namespace KesWin32 {

namespace {

std::mutex& VariablesLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

bool SetProcessVariable(const char* name, const char* value, bool overwrite) {
    std::lock_guard<std::mutex> guard(VariablesLock());
    return setenv(name, value, overwrite ? 1 : 0) == 0;
}

std::vector<std::string> CopyProcessVariables() {
    std::lock_guard<std::mutex> guard(VariablesLock());
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        variables.emplace_back(*entry);
    }
    return variables;
}

std::string ProcessVariable(const char* name, const std::string& fallback) {
    std::lock_guard<std::mutex> guard(VariablesLock());
    const char* value = getenv(name);
    return value != nullptr ? std::string(value) : fallback;
}

}  // namespace KesWin32
