// The machine of the plug-in tests: a private folder with the registry, the
// common application data and the tools' install folders, the stand-in
// tools installed there under their Windows names (links to copies of the
// fixture programs under file names of this test process's own, which the
// tests map to the tools' Windows names: the helpers never take another
// test's or another run's tool for theirs), and the FIFO on which the
// stand-ins report. One per test process.
#pragma once

#include <windows.h>

#include "Registry.h"
#include "ShellFolders.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CAppPaths.h"
#include "CTempFolder.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "PluginCallBack.h"
#include "PluginHeader.h"
#include "TestFiles.h"

namespace plugintest {

const int kWaitMs = 20000;
const UINT WM_TOOL_STATE = WM_APP + 1;
const UINT WM_TOOL_DROP = WM_APP + 2;
const UINT WM_TOOL_CRASH = WM_APP + 3;

inline std::wstring Wide(const std::string& text) {
    return KesWin32::Utf8ToWide(text);
}

inline std::string Narrow(const std::wstring& text) {
    return KesWin32::WideToUtf8(text);
}

// The value of "name=value" in a report line ("?" when absent); a value
// runs up to the next " word=" (folders may hold blanks).
inline std::string Field(const std::string& line, const std::string& name) {
    size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) {
        return "?";
    }
    at += name.size() + 2;
    size_t end = at;
    while ((end = line.find(' ', end)) != std::string::npos) {
        size_t word = end + 1;
        while (word < line.size() && line[word] >= 'a' && line[word] <= 'z') {
            ++word;
        }
        if (word > end + 1 && word < line.size() && line[word] == '=') {
            break;
        }
        ++end;
    }
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The process id of a report line ("<what> <role> <pid> ...").
inline DWORD PidOf(const std::string& line) {
    size_t first = line.find(' ');
    size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    return second == std::string::npos ? 0
                                       : static_cast<DWORD>(strtoul(line.c_str() + second + 1, nullptr, 10));
}

inline void SetRegistryText(HKEY root, const std::wstring& key, const std::wstring& name,
                            const std::wstring& value, bool terminated = true, DWORD type = REG_SZ) {
    HKEY handle = nullptr;
    RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    DWORD bytes = static_cast<DWORD>((value.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
    RegSetValueExW(handle, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(handle);
}

inline void DeleteRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ALL_ACCESS, &handle) == ERROR_SUCCESS) {
        RegDeleteValueW(handle, name.c_str());
        RegCloseKey(handle);
    }
}

const wchar_t kUserEnvironment[] = L"Environment";
const wchar_t kMachineEnvironment[] = L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t kWpsKey[] = L"Software\\Kingsoft\\Office\\6.0\\Common";

class CToolMachine {
public:
    static CToolMachine& Get() {
        static CToolMachine* machine = new CToolMachine();
        return *machine;
    }

    const std::filesystem::path& Root() const { return m_temp.Path(); }

    // Where the stand-ins are installed.
    std::filesystem::path VsCodeFolder() const {
        return Root() / "Users" / "robin" / "Programs" / "Microsoft VS Code";
    }
    std::filesystem::path WpsRoot() const { return Root() / "Kingsoft"; }
    // The stand-in of a tool ("code", "wps", ...) as this machine has it:
    // the fixture under its file name with this process's mark.
    std::string ToolProgram(const std::string& role) const {
        return (Root() / "bin" / ("kes_tool_" + role + "." + std::to_string(getpid()))).string();
    }

    // The next report line that starts with `prefix` (others are kept for
    // later asks); "" when none came within the bound.
    std::string WaitLine(const std::string& prefix, int timeoutMs = kWaitMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
                if (it->compare(0, prefix.size(), prefix) == 0) {
                    std::string line = *it;
                    m_lines.erase(it);
                    return line;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return std::string();
            }
            pollfd fd{m_reader, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) > 0) {
                char chunk[512];
                ssize_t got = read(m_reader, chunk, sizeof(chunk));
                if (got > 0) {
                    m_buffer.append(chunk, static_cast<size_t>(got));
                }
                size_t end;
                while ((end = m_buffer.find('\n')) != std::string::npos) {
                    m_lines.push_back(m_buffer.substr(0, end));
                    m_buffer.erase(0, end + 1);
                }
            }
        }
    }

    // Asks a tool window what became of it.
    std::string StateOf(HWND tool) {
        if (!PostMessageW(tool, WM_TOOL_STATE, 0, 0)) {
            return std::string();
        }
        return WaitLine("state ");
    }

    // Drops every report so far: those of the tools of earlier tests.
    void Forget() {
        char chunk[512];
        while (read(m_reader, chunk, sizeof(chunk)) > 0) {
        }
        m_buffer.clear();
        m_lines.clear();
    }

private:
    CToolMachine() {
        setenv("KES_REGISTRY_FILE", (Root() / "registry").c_str(), 1);
        setenv("KES_COMMON_APPDATA", (Root() / "ProgramData").c_str(), 1);
        m_fifo = (Root() / "tools.fifo").string();
        mkfifo(m_fifo.c_str(), 0600);
        m_reader = open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_keeper = open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        setenv("KES_TOOL_FIFO", m_fifo.c_str(), 1);

        // The tools' Windows names are the file names of this machine's
        // copies of the fixture programs; a developer's own "code", or the
        // fixtures of another test or build, are not among them.
        std::filesystem::create_directories(Root() / "bin");
        for (const char* role : {"codeblocks_kestrin", "code", "wps", "wpscenter", "rIriz"}) {
            const std::filesystem::path program = ToolProgram(role);
            std::error_code ec;
            const std::string fixture = kestest::FixturePath(("kes_tool_" + std::string(role)).c_str());
            std::filesystem::create_hard_link(fixture, program, ec);
            if (ec) {
                ec.clear();
                std::filesystem::copy_file(fixture, program, ec);
            }
            KesWin32::SetFileNameForTesting(Wide(role) + L".exe", program.filename().wstring());
        }
        Install(std::filesystem::path(Narrow(CAppPaths::GetInstance().GetCodeBlocksDir())),
                ToolProgram("codeblocks_kestrin"), "codeblocks_kestrin");
        Install(VsCodeFolder(), ToolProgram("code"), "code");
        Install(WpsRoot() / "office6", ToolProgram("wps"), "wps");
        Install(Root() / "ProgramData" / "rIriz" / "launcher", ToolProgram("rIriz"), "rIriz");
        SetRegistryText(HKEY_CURRENT_USER, kWpsKey, L"InstallRoot", Wide(WpsRoot().string()));
        SetRegistryText(HKEY_CURRENT_USER, kUserEnvironment, L"Path",
                        L"/usr/bin;" + Wide((VsCodeFolder() / "bin").string()) + L";/opt/other");
    }

    // The stand-in under the tool's Windows name in `folder`: a link to the
    // machine's copy of the fixture (the process then carries its file name).
    static void Install(const std::filesystem::path& folder, const std::string& program,
                        const std::string& role) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::filesystem::path link = folder / (role + ".exe");
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(program, link, ec);
    }

    kestest::CTempFolder m_temp{"kes-plugins"};
    std::string m_fifo;
    int m_reader = -1;
    int m_keeper = -1;
    std::string m_buffer;
    std::vector<std::string> m_lines;
};

// A page as the helpers see it: records each notice with its thread, and
// lets the test wait for a number of them. Never waits for anything itself.
class CRecordingPage : public PluginCallBack {
public:
    struct Event {
        std::string what;
        std::thread::id thread;
        uint64_t atMs;
    };

    void OnPluginOpened(PluginHeader*) override { _Add("opened"); }
    void OnPluginRestarting(PluginHeader*) override { _Add("restarting"); }
    void OnPluginReopened(PluginHeader*) override { _Add("reopened"); }
    void OnPluginClosed(PluginHeader*) override { _Add("closed"); }

    // Waits until `what` has come `count` times in all; false on time-out.
    bool WaitFor(const std::string& what, int count = 1, int timeoutMs = kWaitMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return _Count(what) >= count; });
    }
    int Count(const std::string& what) {
        std::lock_guard<std::mutex> guard(m_lock);
        return _Count(what);
    }
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }
    std::string Sequence() {
        std::lock_guard<std::mutex> guard(m_lock);
        std::string out;
        for (const Event& e : m_events) {
            out += (out.empty() ? "" : ",") + e.what;
        }
        return out;
    }

private:
    void _Add(const std::string& what);
    int _Count(const std::string& what) const {
        int n = 0;
        for (const Event& e : m_events) {
            n += e.what == what ? 1 : 0;
        }
        return n;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

inline void CRecordingPage::_Add(const std::string& what) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(Event{what, std::this_thread::get_id(), KesClock::NowMs()});
    }
    m_changed.notify_all();
}

}  // namespace plugintest
