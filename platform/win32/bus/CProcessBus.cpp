#include "CProcessBus.h"

#include <windows.h>

#include "BusMessages.h"
#include "BusSocket.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "ProcessVariables.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "UserRuntimeFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace KesWin32 {

using namespace BusSocket;

namespace {

// Remote handles live far above the local ones, which count up from 0x10020.
const uintptr_t kProxyBase = static_cast<uintptr_t>(0x00004B4500000000ull);
const uintptr_t kProxyRange = static_cast<uintptr_t>(0x0000000100000000ull);
const uintptr_t kProxyStep = 0x10;
// Far more windows than a program has: past it a peer's oldest handles go.
const size_t kMaxProxiesPerProcess = 256;

std::string g_privateFolder;  // made by this process for itself and its children

void RemoveOwnSocket() {
    std::string folder = CProcessBus::Instance().Folder();
    if (folder.empty()) {
        return;
    }
    std::string path = folder + "/" + std::to_string(getpid()) + ".sock";
    unlink(path.c_str());
    if (!g_privateFolder.empty()) {
        // Sockets left by children that died without cleaning up.
        if (DIR* dir = opendir(g_privateFolder.c_str())) {
            while (dirent* entry = readdir(dir)) {
                DWORD pid = 0;
                if (ParsePeerName(entry->d_name, &pid)) {
                    unlink((g_privateFolder + "/" + entry->d_name).c_str());
                }
            }
            closedir(dir);
        }
        rmdir(g_privateFolder.c_str());
    }
}

}  // namespace

CProcessBus& CProcessBus::Instance() {
    // Never destroyed: the listener serves until the process ends.
    static CProcessBus* bus = new CProcessBus();
    return *bus;
}

CProcessBus::CProcessBus() : m_nextProxy(kProxyBase + kProxyStep) {}

bool CProcessBus::IsRemote(HWND window) {
    uintptr_t value = reinterpret_cast<uintptr_t>(window);
    return value >= kProxyBase && value < kProxyBase + kProxyRange;
}

bool CProcessBus::MayCross(UINT message, LPARAM lParam, bool sent) {
    if (message >= WM_USER) {
        return true;  // the program's own messages carry numbers across processes
    }
    switch (message) {
        case WM_COPYDATA:
            return sent;  // copied, and only while the sender waits
        case WM_TIMER:
            return lParam == 0;  // a timer procedure is an address
        case WM_NULL:
        case WM_CLOSE:
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_SIZE:
        case WM_MOVE:
        case WM_ENABLE:
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
        case WM_SHOWWINDOW:
            return true;
        default:
            return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                   (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    }
}

std::string CProcessBus::Folder() {
    std::lock_guard<std::mutex> guard(m_lock);
    _ResolveFolder();
    return m_folder;
}

bool CProcessBus::_ResolveFolder() {
    if (m_folderResolved) {
        return !m_folder.empty();
    }
    m_folderResolved = true;
    std::string folder;
    const char* given = getenv("KES_WIN32_BUS_DIR");
    if (given != nullptr && *given != '\0') {
        folder = given;
    } else {
        // The user's runtime folder is the shared bus; private buses are
        // folders of their own inside it.
        std::string base = GetUserRuntimeFolder();
        if (base.empty()) {
            Loglane::ErrorLog("CProcessBus: no private runtime folder for this user; bus off");
            return false;
        }
        folder = base;
        if (const char* isolated = getenv("KES_WIN32_BUS_PRIVATE");
            isolated != nullptr && std::strcmp(isolated, "1") == 0) {
            std::string pattern = base + "/bus-XXXXXX";
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            if (mkdtemp(buffer.data()) == nullptr) {
                Loglane::ErrorLog("CProcessBus: cannot create a private bus folder, errno %d", errno);
                return false;
            }
            folder = buffer.data();
            g_privateFolder = folder;
            // The processes we start join it.
            KesWin32::SetProcessVariable("KES_WIN32_BUS_DIR", folder.c_str());
            // Removed at exit also when this process never listens (it only
            // looked for the windows of others).
            std::atexit(RemoveOwnSocket);
        }
    }
    if (!MakeUserPrivateFolder(folder, "CProcessBus")) {
        Loglane::ErrorLog("CProcessBus: the bus folder is not usable; bus off");
        return false;
    }
    m_folder = folder;
    return true;
}

void CProcessBus::EnsureListening() {
    int fd = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_listening) {
            return;
        }
        m_listening = true;  // tried once; a failure is logged, not retried
        if (!_ResolveFolder()) {
            return;
        }
        std::string path = SocketPath(m_folder, static_cast<DWORD>(getpid()));
        sockaddr_un address;
        if (!FillAddress(path, &address)) {
            Loglane::ErrorLog("CProcessBus: socket path too long: %s", path.c_str());
            return;
        }
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            Loglane::ErrorLog("CProcessBus: socket failed, errno %d", errno);
            return;
        }
        unlink(path.c_str());  // left by an earlier process that had our id
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0) {
            Loglane::ErrorLog("CProcessBus: cannot listen on %s, errno %d", path.c_str(), errno);
            close(fd);
            return;
        }
        m_socketPath = path;
    }
    std::atexit(RemoveOwnSocket);
    {
        std::lock_guard<std::mutex> guard(m_workersLock);
        m_listenFd = fd;
        m_listener = std::thread(&CProcessBus::_Listen, this, fd);
        m_reaper = std::thread(&CProcessBus::_Reap, this);
    }
    std::atexit(&CProcessBus::_StopAtExit);
}

size_t CProcessBus::ProxyCountForTesting() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_targets.size();
}

HWND CProcessBus::_Proxy(DWORD pid, uint64_t remote) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto key = std::make_pair(pid, remote);
    auto it = m_proxies.find(key);
    if (it != m_proxies.end()) {
        return reinterpret_cast<HWND>(it->second);
    }
    // Before a handle is added, the processes that have ended are
    // forgotten, so that their handles do not pile up.
    for (auto peer = m_proxyOrder.begin(); peer != m_proxyOrder.end();) {
        DWORD other = peer->first;
        ++peer;
        if (other != pid && kill(static_cast<pid_t>(other), 0) != 0 && errno == ESRCH) {
            _ForgetProcessLocked(other);
        }
    }
    auto order = m_proxyOrder.emplace(pid, std::deque<uintptr_t>()).first;
    uintptr_t value = m_nextProxy;
    m_nextProxy += kProxyStep;
    m_proxies[key] = value;
    m_targets[value] = Target{pid, remote};
    order->second.push_back(value);
    // A peer may name ever new windows (a claimed sender costs it nothing):
    // its oldest handles are let go past the bound.
    while (order->second.size() > kMaxProxiesPerProcess) {
        uintptr_t oldest = order->second.front();
        order->second.pop_front();
        auto target = m_targets.find(oldest);
        if (target != m_targets.end()) {
            m_proxies.erase(std::make_pair(target->second.pid, target->second.remote));
            m_targets.erase(target);
        }
    }
    return reinterpret_cast<HWND>(value);
}

bool CProcessBus::_Target(HWND window, Target* target) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_targets.find(reinterpret_cast<uintptr_t>(window));
    if (it == m_targets.end()) {
        return false;
    }
    *target = it->second;
    return true;
}

void CProcessBus::_ForgetProcess(DWORD pid) {
    std::lock_guard<std::mutex> guard(m_lock);
    _ForgetProcessLocked(pid);
}

void CProcessBus::_ForgetProcessLocked(DWORD pid) {
    // Handles are never reused, so a gone process's handles simply stop
    // resolving.
    auto order = m_proxyOrder.find(pid);
    if (order == m_proxyOrder.end()) {
        return;
    }
    for (uintptr_t value : order->second) {
        auto target = m_targets.find(value);
        if (target != m_targets.end()) {
            m_proxies.erase(std::make_pair(target->second.pid, target->second.remote));
            m_targets.erase(target);
        }
    }
    m_proxyOrder.erase(order);
}

DWORD CProcessBus::ProcessOf(HWND window) {
    Target target;
    return _Target(window, &target) ? target.pid : 0;
}

std::vector<DWORD> CProcessBus::_Peers() {
    std::vector<DWORD> peers;
    std::string folder = Folder();
    if (folder.empty()) {
        return peers;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return peers;
    }
    DWORD self = static_cast<DWORD>(getpid());
    while (dirent* entry = readdir(dir)) {
        DWORD pid = 0;
        if (ParsePeerName(entry->d_name, &pid) && pid != self) {
            peers.push_back(pid);
        }
    }
    closedir(dir);
    std::sort(peers.begin(), peers.end());
    return peers;
}

int CProcessBus::_Connect(DWORD pid, bool forQuery) {
    std::string folder = Folder();
    std::string path = SocketPath(folder, pid);
    sockaddr_un address;
    if (folder.empty() || !FillAddress(path, &address)) {
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno == ECONNREFUSED) {
            unlink(path.c_str());  // its process is gone
        }
        close(fd);
        return -1;
    }
    ucred cred{};
    if (!PeerCredentials(fd, &cred) || cred.uid != geteuid() || static_cast<DWORD>(cred.pid) != pid) {
        Loglane::ErrorLog("CProcessBus: the socket of process %u is not held by that process of this user",
                          pid);
        close(fd);
        return -1;
    }
    SetSocketTimeout(fd, SO_SNDTIMEO, kQueryTimeoutSeconds);
    if (forQuery) {
        SetSocketTimeout(fd, SO_RCVTIMEO, kQueryTimeoutSeconds);
    }
    return fd;
}

}  // namespace KesWin32
