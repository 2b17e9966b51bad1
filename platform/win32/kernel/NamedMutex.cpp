// Mutexes of our Win32 subset; named ones are lock files shared between the
// processes of one user.
#include "NamedMutex.h"

#include <windows.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "CHandleTable.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "UserRuntimeFolder.h"

using KesWin32::CHandleTable;
using KesWin32::CKernelObject;

namespace {

class CMutexObject : public CKernelObject {
public:
    explicit CMutexObject(int lockFd) : CKernelObject(Kind::Mutex), lockFd(lockFd) {}
    ~CMutexObject() override {
        // Closing the last descriptor of the lock file lets other processes
        // see the name free again.
        if (lockFd >= 0) {
            close(lockFd);
        }
    }
    CMutexObject(const CMutexObject&) = delete;
    CMutexObject& operator=(const CMutexObject&) = delete;

    const int lockFd;
    // Guarded by g_namedMutexLock.
    DWORD ownerThread = 0;
    unsigned recursion = 0;
};

std::mutex g_namedMutexLock;
std::map<std::wstring, std::weak_ptr<CMutexObject>> g_named;
std::map<const CKernelObject*, std::weak_ptr<CMutexObject>> g_mutexes;

// File-name form of a mutex name: letters, digits, '-', '_' and '.' stay,
// every other byte of its UTF-8 form becomes %XX. "Local\" is the session's
// own namespace, the same as no prefix.
std::string EncodeName(std::wstring name) {
    const std::wstring local = L"Local\\";
    if (name.compare(0, local.size(), local) == 0) {
        name = name.substr(local.size());
    }
    std::string utf8 = KesWin32::WideToUtf8(name);
    std::string encoded;
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || (c == '.' && !encoded.empty())) {
            encoded += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return encoded;
}

// Opens the lock file and takes its shared lock; `created` tells whether no
// other process held it. -1 with the last error set on failure.
int OpenNamedLock(const std::string& folder, const std::string& encoded, bool& created) {
    // The gate makes "is anyone else holding it?" and taking the shared lock
    // one step for every process that creates the same name.
    int gate = open((folder + "/mutex.gate").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (gate < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    while (flock(gate, LOCK_EX) != 0 && errno == EINTR) {
    }
    int fd = open((folder + "/mutex-" + encoded + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                  0600);
    if (fd < 0) {
        close(gate);
        SetLastError(errno == ENAMETOOLONG ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return -1;
    }
    created = flock(fd, LOCK_EX | LOCK_NB) == 0;
    int locked;
    while ((locked = flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
    }
    close(gate);  // releases the gate
    if (locked != 0) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

std::shared_ptr<CMutexObject> MutexOf(HANDLE handle) {
    auto object = CHandleTable::Instance().Get(handle);
    if (!object) {
        return nullptr;
    }
    auto it = g_mutexes.find(object.get());
    if (it == g_mutexes.end()) {
        return nullptr;
    }
    auto mutex = it->second.lock();
    return mutex.get() == object.get() ? mutex : nullptr;
}

void PruneLocked() {
    for (auto it = g_named.begin(); it != g_named.end();) {
        it = it->second.expired() ? g_named.erase(it) : std::next(it);
    }
    for (auto it = g_mutexes.begin(); it != g_mutexes.end();) {
        it = it->second.expired() ? g_mutexes.erase(it) : std::next(it);
    }
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    std::lock_guard<std::mutex> guard(g_namedMutexLock);
    PruneLocked();
    bool named = name != nullptr && name[0] != L'\0';
    if (named) {
        auto known = g_named.find(name);
        if (known != g_named.end()) {
            auto existing = known->second.lock();
            if (existing) {
                HANDLE handle = CHandleTable::Instance().Add(existing);
                SetLastError(ERROR_ALREADY_EXISTS);
                return handle;
            }
        }
    }
    int fd = -1;
    bool created = true;
    if (named) {
        std::string folder = KesWin32::GetUserRuntimeFolder();
        if (folder.empty()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        fd = OpenNamedLock(folder, EncodeName(name), created);
        if (fd < 0) {
            DWORD error = GetLastError();
            Loglane::ErrorLog("CreateMutexW: cannot open the lock of %s (error %u)",
                              KesWin32::WideToUtf8(name).c_str(), error);
            SetLastError(error);
            return nullptr;
        }
    }
    auto mutex = std::make_shared<CMutexObject>(fd);
    if (created && initialOwner) {
        mutex->ownerThread = GetCurrentThreadId();
        mutex->recursion = 1;
    }
    g_mutexes[mutex.get()] = mutex;
    if (named) {
        g_named[name] = mutex;
    }
    HANDLE handle = CHandleTable::Instance().Add(mutex);
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_namedMutexLock);
    auto mutex = MutexOf(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (mutex->recursion == 0 || mutex->ownerThread != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->recursion == 0) {
        mutex->ownerThread = 0;
    }
    return TRUE;
}
