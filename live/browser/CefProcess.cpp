#include "CefProcess.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include "Loglane.h"

std::wstring g_strUserAgent;

namespace {
std::atomic<uint64_t> g_loopWork{0};

// The browser's start settings; both written once, by the first InitCef of
// the program's own process, on the user-interface thread.
bool g_cefStarted = false;
std::wstring g_startUserAgent;

// The arguments of this process after the program name, as the system
// started it.
std::vector<std::string> _ProcessArgs() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\0', pos);
        if (end == std::string::npos) {
            end = all.size();
        }
        args.push_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    if (!args.empty()) {
        args.erase(args.begin());
    }
    return args;
}
}  // namespace

bool IsCefSubProcessArgs(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg.compare(0, 7, "--type=") == 0) {
            return true;
        }
    }
    return false;
}

void SetCefUserAgent(const std::wstring& userAgent) {
    g_strUserAgent = userAgent;
}

bool InitCef() {
    if (IsCefSubProcessArgs(_ProcessArgs())) {
        // A helper process: no helper kind has work on this platform yet.
        Loglane::InfoLog("InitCef: browser sub-process, nothing to run");
        return false;
    }
    if (!g_cefStarted) {
        // The browser takes its settings once; an empty user agent leaves
        // the browser's default in place.
        g_cefStarted = true;
        g_startUserAgent = g_strUserAgent;
    }
    return true;
}

std::wstring GetCefStartUserAgent() {
    return g_startUserAgent;
}

void DoCefMessageLoopWork() {
    // No browser runs in this process yet: a turn has nothing to pump.
    ++g_loopWork;
}

uint64_t GetCefMessageLoopWorkCount() {
    return g_loopWork;
}
