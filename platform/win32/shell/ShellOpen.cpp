#include "ShellOpen.h"

#include <windows.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "KesClock.h"
#include "KesWideText.h"
#include "Loglane.h"

extern char** environ;

namespace {

#ifndef ERROR_BAD_FORMAT
const UINT kErrorBadFormat = 11;
#else
const UINT kErrorBadFormat = ERROR_BAD_FORMAT;
#endif

// How long ShellExecuteW waits for the opener's answer: long enough for it
// to find that no program handles the address, short enough not to stall
// the calling window when the browser it starts stays in the foreground.
const uint64_t kOpenerAnswerMs = 2000;

std::mutex g_openerLock;
std::string g_opener;

struct ChildState {
    std::mutex lock;
    std::condition_variable done;
    bool exited = false;
    int status = 0;
};

// Spawns argv and reaps the child on a thread of its own, so that no
// zombie is left whether or not anyone waits for the answer.
bool Spawn(const std::vector<std::string>& args, std::shared_ptr<ChildState> state, int& error) {
    if (args.empty() || args[0].empty()) {
        error = ENOENT;
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        return false;
    }
    std::thread([pid, state]() {
        int status = 0;
        pid_t got;
        do {
            got = waitpid(pid, &status, 0);
        } while (got < 0 && errno == EINTR);
        std::lock_guard<std::mutex> guard(state->lock);
        state->exited = true;
        state->status = got == pid ? status : -1;
        state->done.notify_all();
    }).detach();
    return true;
}

HINSTANCE AsInstance(intptr_t value) {
    return reinterpret_cast<HINSTANCE>(value);
}

}  // namespace

namespace KesWin32 {

void SetUrlOpener(const std::string& program) {
    std::lock_guard<std::mutex> guard(g_openerLock);
    g_opener = program;
}

std::string GetUrlOpener() {
    std::lock_guard<std::mutex> guard(g_openerLock);
    return g_opener.empty() ? std::string("xdg-open") : g_opener;
}

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
    std::vector<std::wstring> args;
    size_t i = 0;
    const size_t n = commandLine.size();
    while (i < n) {
        while (i < n && (commandLine[i] == L' ' || commandLine[i] == L'\t')) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        std::wstring arg;
        bool quoted = false;
        while (i < n && (quoted || (commandLine[i] != L' ' && commandLine[i] != L'\t'))) {
            if (commandLine[i] == L'\\') {
                size_t slashes = 0;
                while (i < n && commandLine[i] == L'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && commandLine[i] == L'"') {
                    arg.append(slashes / 2, L'\\');
                    if (slashes % 2 == 1) {
                        arg += L'"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, L'\\');
                }
            } else if (commandLine[i] == L'"') {
                if (quoted && i + 1 < n && commandLine[i + 1] == L'"') {
                    arg += L'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += commandLine[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

bool StartProgram(const std::vector<std::wstring>& argv) {
    std::vector<std::string> args;
    for (const std::wstring& arg : argv) {
        args.push_back(WideToUtf8(arg));
    }
    int error = 0;
    if (!Spawn(args, std::make_shared<ChildState>(), error)) {
        Loglane::ErrorLog("StartProgram: cannot start %s (errno %d)", args.empty() ? "" : args[0].c_str(),
                          error);
        return false;
    }
    return true;
}

}  // namespace KesWin32

HINSTANCE ShellExecuteW(HWND /*owner*/, LPCWSTR verb, LPCWSTR file, LPCWSTR /*parameters*/,
                        LPCWSTR /*directory*/, INT /*showCommand*/) {
    if (verb != nullptr && verb[0] != L'\0' && !KesWin32::EqualNoCase(verb, L"open")) {
        return AsInstance(SE_ERR_NOASSOC);
    }
    if (file == nullptr || file[0] == L'\0') {
        return AsInstance(SE_ERR_FNF);
    }
    std::string opener = KesWin32::GetUrlOpener();
    std::string target = KesWin32::WideToUtf8(file);
    // The opener reads an argument starting with '-' as an option.
    if (target[0] == '-') {
        return AsInstance(SE_ERR_FNF);
    }
    auto state = std::make_shared<ChildState>();
    int error = 0;
    if (!Spawn({opener, target}, state, error)) {
        Loglane::ErrorLog("ShellExecuteW: cannot start the opener %s (errno %d)", opener.c_str(), error);
        return AsInstance(error == ENOMEM ? SE_ERR_OOM : SE_ERR_NOASSOC);
    }
    std::unique_lock<std::mutex> lock(state->lock);
    if (!state->done.wait_for(lock, KesClock::ToReal(kOpenerAnswerMs),
                              [&state]() { return state->exited; })) {
        return AsInstance(42);
    }
    if (WIFEXITED(state->status) && WEXITSTATUS(state->status) == 0) {
        return AsInstance(42);
    }
    int code = WIFEXITED(state->status) ? WEXITSTATUS(state->status) : -1;
    Loglane::ErrorLog("ShellExecuteW: the opener %s failed with %d", opener.c_str(), code);
    // xdg-open: 2 the file does not exist, 3 no tool for it, 4 the action failed.
    return AsInstance(code == 2 ? SE_ERR_FNF : SE_ERR_NOASSOC);
}

UINT WinExec(LPCSTR commandLine, UINT /*showCommand*/) {
    if (commandLine == nullptr) {
        return kErrorBadFormat;
    }
    std::vector<std::wstring> argv = KesWin32::SplitCommandLine(KesWin32::Utf8ToWide(commandLine));
    if (argv.empty()) {
        return kErrorBadFormat;
    }
    return KesWin32::StartProgram(argv) ? 33 : ERROR_FILE_NOT_FOUND;
}
