// Starting processes of our Win32 subset over posix_spawn.
#include "Process.h"

#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "CHandleTable.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "ShellOpen.h"

using KesWin32::CHandleTable;
using KesWin32::CKernelObject;
#include "ProcessCore.h"
#include "ProcessVariables.h"

using namespace KesWin32::ProcessCore;

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // Folders usually carry the execute bit too, so the file type is checked as well as the
    // permission.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ProgramFolder() {
    std::string path = KesWin32::GetProgramPath();
    // "/opt/app/tool" gives "/opt/app". For "/tool" the result is empty, and SearchProgram's added
    // "/" makes it the root folder again.
    return path.empty() ? path : path.substr(0, path.rfind('/'));
}

// A program that was downloaded under its Windows name ("setup.exe") comes
// without execute permission; on Windows it would run as it is, so it gets
// the permission for its owner first. True when it is now a program file.
bool MarkDownloadedProgram(const std::string& path) {
    // A bare name without a folder is never changed, nor is a name too short to have anything
    // before ".exe".
    if (path.size() <= 4 || path.find('/') == std::string::npos) {
        return false;
    }
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    struct stat info {};
    if (extension != ".exe" || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // The mask keeps the existing permission bits, so 0644 becomes 0744. The file is checked again
    // because the owner's bit does not help a process that runs as another user.
    return chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR) == 0 && IsExecutableFile(path);
}

// A program path given with a folder (or as an application name): as it
// stands, else under its platform file name. "" with the error set when
// neither is a program file.
std::string ResolveGivenProgram(const std::wstring& given) {
    // The exact path is tried first, then with the execute permission added, and only then the
    // mapped name. The mapped file is taken only if it is executable already.
    std::string exact = KesWin32::WideToUtf8(given);
    if (IsExecutableFile(exact)) {
        return exact;
    }
    if (MarkDownloadedProgram(exact)) {
        return exact;
    }
    std::string mapped = KesWin32::WideToUtf8(KesWin32::MapFileName(given));
    if (IsExecutableFile(mapped)) {
        return mapped;
    }
    struct stat info {};
    // The first stat that succeeds ends the test, so info describes the file that exists. A folder
    // gives ERROR_ACCESS_DENIED, anything else that exists ERROR_BAD_EXE_FORMAT.
    if (stat(exact.c_str(), &info) == 0 || stat(mapped.c_str(), &info) == 0) {
        SetLastError(S_ISDIR(info.st_mode) ? ERROR_ACCESS_DENIED : ERROR_BAD_EXE_FORMAT);
        return std::string();
    }
    // Tells a wrong folder from a wrong file name: for "tools/run", ERROR_PATH_NOT_FOUND if
    // "tools" is no folder, else ERROR_FILE_NOT_FOUND. A path with no folder part, or one directly
    // under the root, gives ERROR_FILE_NOT_FOUND.
    std::string folder = mapped.substr(0, mapped.rfind('/') == std::string::npos ? 0 : mapped.rfind('/'));
    SetLastError(!folder.empty() && !IsFolder(folder) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return std::string();
}

// A bare program name: beside this program, in the working folder, then on
// the search path, under its own and its platform file name.
std::string SearchProgram(const std::wstring& name) {
    std::vector<std::string> names = {KesWin32::WideToUtf8(name),
                                      KesWin32::WideToUtf8(KesWin32::MapFileName(name))};
    std::vector<std::string> folders = {ProgramFolder(), "."};
    std::istringstream pathList(KesWin32::ProcessVariable("PATH"));
    std::string folder;
    while (std::getline(pathList, folder, ':')) {
        // Empty entries are skipped, so "/usr/local/bin::/usr/bin" adds two folders; the working
        // folder is already in the list.
        if (!folder.empty()) {
            folders.push_back(folder);
        }
    }
    // Folders come before names: a mapped name in an earlier folder wins over the exact name in a
    // later one.
    for (const std::string& candidateFolder : folders) {
        for (const std::string& candidate : names) {
            std::string full = candidateFolder + "/" + candidate;
            if (IsExecutableFile(full)) {
                return full;
            }
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::string();
}

// Builds the child's variables from the caller's block, or from a copy of this process's own when
// the block is null, then replaces the show flag.
std::vector<std::string> BuildEnvironment(LPVOID block, bool unicode, const STARTUPINFOW* startupInfo) {
    std::vector<std::string> env;
    if (block != nullptr && !unicode) {
        // A block is a run of zero-terminated strings closed by an empty one: "A=1", "B=2", ""
        // gives two entries. A first string that is empty gives the child an empty environment.
        for (const char* entry = static_cast<const char*>(block); *entry != '\0';
             entry += strlen(entry) + 1) {
            env.push_back(entry);
        }
    } else if (block != nullptr) {
        for (const wchar_t* entry = static_cast<const wchar_t*>(block); *entry != L'\0';
             entry += wcslen(entry) + 1) {
            env.push_back(KesWin32::WideToUtf8(entry));
        }
    } else {
        env = KesWin32::CopyProcessVariables();
    }
    const std::string prefix = std::string(kShowVariable) + "=";
    // This process may itself have been started with a show flag. Without the removal the child
    // would take over that old value even when its own starter asked for nothing.
    env.erase(std::remove_if(
                  env.begin(), env.end(),
                  [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; }),
              env.end());
    if (startupInfo != nullptr && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) != 0) {
        // A wShowWindow of 0 becomes "KES_SHOW_WINDOW=0", which GetStartupInfoW reads back in the
        // child.
        env.push_back(prefix + std::to_string(startupInfo->wShowWindow));
    }
    return env;
}

// Takes the number that posix_spawn returns. Errors not listed, such as EACCES, end up as
// ERROR_ACCESS_DENIED.
DWORD SpawnError(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case ENOEXEC:
        case ELIBBAD:
            return ERROR_BAD_EXE_FORMAT;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

// The program a command line starts: the application name when one is given,
// else the command line's first word, as a path or searched for. "" with the
// last error set (and logged) when there is none.
std::string FindProgram(LPCWSTR applicationName, std::vector<std::wstring>& args) {
    std::string program;
    if (applicationName != nullptr && applicationName[0] != L'\0') {
        program = ResolveGivenProgram(applicationName);
        // Without a command line the application name becomes argument 0. With one, its first word
        // stays argument 0, even if it names something other than the program started.
        if (args.empty()) {
            args.push_back(applicationName);
        }
    } else if (args.empty() || args[0].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return program;
    } else if (args[0].find_first_of(L"\\/") != std::wstring::npos) {
        program = ResolveGivenProgram(args[0]);
    } else {
        program = SearchProgram(args[0]);
    }
    if (program.empty()) {
        // Kept across the log call, which might change the last error before the caller reads it.
        DWORD error = GetLastError();
        std::wstring named =
            applicationName != nullptr && applicationName[0] != L'\0' ? applicationName : args[0];
        Loglane::ErrorLog("CreateProcessW: no program %s (error %u)", KesWin32::WideToUtf8(named).c_str(),
                          error);
        SetLastError(error);
    }
    return program;
}

// What posix_spawn takes: the argument and environment vectors, the child's
// file actions and its signal state, released with it.
class CSpawnSetup {
public:
    // The strings are all in place before any pointer to them is taken, because a growing vector
    // moves its strings and would leave earlier pointers dangling. Both pointer arrays end with a
    // null, as posix_spawn requires.
    CSpawnSetup(const std::vector<std::wstring>& args, std::vector<std::string> environment,
                const std::string& folder, bool inheritHandles)
        : m_envStrings(std::move(environment)) {
        for (const std::wstring& arg : args) {
            m_argStrings.push_back(KesWin32::WideToUtf8(arg));
        }
        for (std::string& arg : m_argStrings) {
            m_argv.push_back(&arg[0]);
        }
        m_argv.push_back(nullptr);
        for (std::string& entry : m_envStrings) {
            m_envp.push_back(&entry[0]);
        }
        m_envp.push_back(nullptr);

        posix_spawn_file_actions_init(&m_actions);
        if (!folder.empty()) {
            // File actions run in the child, so this process keeps its own working folder.
            posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str());
        }
        if (!inheritHandles) {
            // Windows hands no handles to the child unless asked to.
            posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        }
        posix_spawnattr_init(&m_attributes);
        sigset_t signals;
        // The signal mask survives exec, so signals blocked in the calling thread would stay
        // blocked in the child. The empty set unblocks them; the attributes keep a copy, which
        // allows the variable to be filled again below.
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&m_attributes, &signals);
        // A signal this program ignores (a broken pipe) is not the child's business.
        for (int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
            sigaddset(&signals, number);
        }
        // Ignored signals stay ignored across exec, while handlers are reset anyway; these six are
        // therefore put back to their default action.
        posix_spawnattr_setsigdefault(&m_attributes, &signals);
        // posix_spawn uses the mask and the default set only when their flags are given.
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~CSpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    // A copy's pointer arrays would still point into the strings of the object it was copied from,
    // and the spawn attributes would be destroyed twice.
    CSpawnSetup(const CSpawnSetup&) = delete;
    CSpawnSetup& operator=(const CSpawnSetup&) = delete;

    // Returns 0 or an error number, not -1 with errno. The program path is taken as it stands,
    // without a search of PATH.
    int Spawn(pid_t* pid, const std::string& program) {
        return posix_spawn(pid, program.c_str(), &m_actions, &m_attributes, m_argv.data(), m_envp.data());
    }

private:
    // These strings own the bytes that m_argv and m_envp point to and must not change after
    // construction.
    std::vector<std::string> m_argStrings;
    std::vector<std::string> m_envStrings;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// Watches a child just started and hands out its process and thread handles.
// A child that cannot be watched is not left running. g_lock held.
BOOL AdoptChildLocked(ProcessRegistry& registry, pid_t pid, const std::string& program,
                      LPPROCESS_INFORMATION processInformation) {
    auto instance = std::make_shared<ProcessInstance>();
    instance->pid = pid;
    // Marks the child as one to reap. The watcher keeps such an instance even when all its handles
    // are closed, so the child does not remain a zombie.
    instance->ownChild = true;
    // A child that has already ended keeps its pid until it is reaped, so the number still means
    // this child.
    instance->pidfd = PidfdOpen(pid);
    if (instance->pidfd < 0) {
        Loglane::ErrorLog("CreateProcessW: cannot watch %s (errno %d)", program.c_str(), errno);
        kill(pid, SIGKILL);
        // Waits for the killed child so that no zombie stays behind, and repeats when a signal
        // interrupts the wait.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    fcntl(instance->pidfd, F_SETFD, FD_CLOEXEC);
    registry.ownChildren.insert(pid);
    // Replaces an entry left by an earlier process that had the same pid.
    registry.byPid[pid] = instance;
    registry.watched.push_back(instance);
    processInformation->hProcess = AddProcessHandleLocked(registry, instance, PROCESS_ALL_ACCESS);
    // The thread handle is a plain kernel object with no entry in processObjects, so ProcessOf
    // refuses it with ERROR_INVALID_HANDLE.
    auto thread = std::make_shared<CKernelObject>(CKernelObject::Kind::Thread);
    thread->threadId = static_cast<DWORD>(pid);  // the main thread's id is the process id
    thread->started = true;
    {
        // AddProcessHandleLocked above takes and releases this lock itself, so it is taken only
        // now.
        std::lock_guard<std::mutex> handles(Handles().Lock());
        // Listed with the instance, so the thread handle is signalled and gets its exit code
        // together with the process handle.
        instance->objects.push_back(thread);
        processInformation->hThread = Handles().AddLocked(thread);
    }
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    // Lets the watcher add the child's pidfd to its poll list; until then it would not notice the
    // child's end.
    WakeWatcher(registry);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation) {
    if (processInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::wstring> args = KesWin32::SplitCommandLine(commandLine != nullptr ? commandLine : L"");
    std::string program = FindProgram(applicationName, args);
    if (program.empty()) {
        return FALSE;
    }
    std::string folder;
    if (currentDirectory != nullptr && currentDirectory[0] != L'\0') {
        folder = KesWin32::WideToUtf8(currentDirectory);
        // Checked before the start, so a bad folder is reported as ERROR_DIRECTORY and not as a
        // general spawn failure.
        if (!IsFolder(folder)) {
            Loglane::ErrorLog("CreateProcessW: %s is no folder", folder.c_str());
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    bool unicodeEnvironment = (creationFlags & CREATE_UNICODE_ENVIRONMENT) != 0;
    CSpawnSetup setup(args, BuildEnvironment(environment, unicodeEnvironment, startupInfo), folder,
                      inheritHandles != FALSE);

    ProcessRegistry& registry = Registry();
    // Held from here until the child is adopted, so IsStartedByThisProcess and
    // GetStartedProcessIds cannot run while a started child is not yet listed.
    std::lock_guard<std::mutex> guard(registry.lock);
    // Comes before the spawn, so that a failure here leaves no running child behind.
    if (!StartWatcherLocked(registry)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    pid_t pid = 0;
    int error = setup.Spawn(&pid, program);
    if (error != 0) {
        Loglane::ErrorLog("CreateProcessW: cannot start %s (errno %d)", program.c_str(), error);
        SetLastError(SpawnError(error));
        return FALSE;
    }
    return AdoptChildLocked(registry, pid, program, processInformation);
}

void GetStartupInfoW(LPSTARTUPINFOW startupInfo) {
    if (startupInfo == nullptr) {
        return;
    }
    memset(startupInfo, 0, sizeof(STARTUPINFOW));
    startupInfo->cb = sizeof(STARTUPINFOW);
    const std::string show = KesWin32::ProcessVariable(kShowVariable);
    // An empty value leaves dwFlags at 0, so the caller can tell "nothing asked" from an explicit
    // 0, which arrives as the text "0".
    if (!show.empty()) {
        startupInfo->dwFlags = STARTF_USESHOWWINDOW;
        startupInfo->wShowWindow = static_cast<WORD>(strtoul(show.c_str(), nullptr, 10));
    }
}
