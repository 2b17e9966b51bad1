#include "CProcessBus.h"

#include <windows.h>

#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "UserRuntimeFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace KesWin32 {

namespace {

// Remote handles live far above the local ones, which count up from 0x10020.
const uintptr_t kProxyBase = static_cast<uintptr_t>(0x00004B4500000000ull);
const uintptr_t kProxyRange = static_cast<uintptr_t>(0x0000000100000000ull);
const uintptr_t kProxyStep = 0x10;

// A peer that takes longer than this to answer a lookup is treated as gone;
// lookups never wait on a window procedure, so a live peer answers at once.
const int kQueryTimeoutSeconds = 5;
const uint32_t kMaxEnumCount = 100000;

std::string g_privateFolder;  // made by this process for itself and its children

void SetSocketTimeout(int fd, int option, int seconds) {
    timeval value{};
    value.tv_sec = seconds;
    setsockopt(fd, SOL_SOCKET, option, &value, sizeof(value));
}

bool PeerCredentials(int fd, ucred* cred) {
    socklen_t size = sizeof(*cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &size) == 0 && size == sizeof(*cred);
}

bool ParsePeerName(const char* name, DWORD* pid) {
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr || dot == name || std::strcmp(dot, ".sock") != 0 || dot - name > 10) {
        return false;
    }
    uint64_t value = 0;
    for (const char* p = name; p < dot; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (value == 0 || value > 0xFFFFFFFFull) {
        return false;
    }
    *pid = static_cast<DWORD>(value);
    return true;
}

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

std::string SocketPath(const std::string& folder, DWORD pid) {
    return folder + "/" + std::to_string(pid) + ".sock";
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof(address->sun_path)) {
        return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void Reply(int fd, EBusKind kind, const CBusWriter& writer) {
    BusWriteAll(fd, writer.Frame(kind));
}

void ReplyFailure(int fd, EBusKind kind, DWORD error) {
    CBusWriter writer;
    writer.U8(0);
    writer.I64(0);
    writer.U32(error);
    Reply(fd, kind, writer);
}

}  // namespace

struct CProcessBus::SWorker {
    std::thread thread;
    std::atomic<bool> finished{false};
};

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
            setenv("KES_WIN32_BUS_DIR", folder.c_str(), 1);  // the processes we start join it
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
    std::thread(&CProcessBus::_Listen, this, fd).detach();
}

HWND CProcessBus::_Proxy(DWORD pid, uint64_t remote) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto key = std::make_pair(pid, remote);
    auto it = m_proxies.find(key);
    if (it != m_proxies.end()) {
        return reinterpret_cast<HWND>(it->second);
    }
    uintptr_t value = m_nextProxy;
    m_nextProxy += kProxyStep;
    m_proxies[key] = value;
    m_targets[value] = STarget{pid, remote};
    return reinterpret_cast<HWND>(value);
}

bool CProcessBus::_Target(HWND window, STarget* target) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_targets.find(reinterpret_cast<uintptr_t>(window));
    if (it == m_targets.end()) {
        return false;
    }
    *target = it->second;
    return true;
}

void CProcessBus::_ForgetProcess(DWORD pid) {
    // Handles are never reused, so a gone process's handles simply stop
    // resolving.
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_proxies.begin(); it != m_proxies.end();) {
        if (it->first.first == pid) {
            m_targets.erase(it->second);
            it = m_proxies.erase(it);
        } else {
            ++it;
        }
    }
}

DWORD CProcessBus::ProcessOf(HWND window) {
    STarget target;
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

bool CProcessBus::_Ask(DWORD pid, const std::string& frame, EBusKind kind, std::vector<uint8_t>* reply) {
    int fd = _Connect(pid, true);
    if (fd < 0) {
        _ForgetProcess(pid);
        return false;
    }
    EBusKind replyKind{};
    bool ok = BusWriteAll(fd, frame) && BusReadFrame(fd, &replyKind, reply) && replyKind == kind;
    close(fd);
    return ok;
}

HWND CProcessBus::FindRemote(LPCWSTR className, LPCWSTR title) {
    CBusWriter writer;
    writer.U8(className != nullptr ? 1 : 0);
    writer.Text(className != nullptr ? className : L"");
    writer.U8(title != nullptr ? 1 : 0);
    writer.Text(title != nullptr ? title : L"");
    std::string frame = writer.Frame(EBusKind::Find);
    for (DWORD pid : _Peers()) {
        std::vector<uint8_t> reply;
        if (!_Ask(pid, frame, EBusKind::Find, &reply)) {
            continue;
        }
        CBusReader reader(reply.data(), reply.size());
        uint64_t found = 0;
        if (reader.U64(&found) && reader.AtEnd() && found != 0) {
            return _Proxy(pid, found);
        }
    }
    return nullptr;
}

std::vector<HWND> CProcessBus::EnumRemote() {
    std::vector<HWND> windows;
    std::string frame = CBusWriter().Frame(EBusKind::Enum);
    for (DWORD pid : _Peers()) {
        std::vector<uint8_t> reply;
        if (!_Ask(pid, frame, EBusKind::Enum, &reply)) {
            continue;
        }
        CBusReader reader(reply.data(), reply.size());
        uint32_t count = 0;
        if (!reader.U32(&count) || count > kMaxEnumCount) {
            Loglane::ErrorLog("CProcessBus::EnumRemote: malformed answer of process %u", pid);
            continue;
        }
        std::vector<uint64_t> handles(count);
        bool ok = true;
        for (uint32_t i = 0; ok && i < count; ++i) {
            ok = reader.U64(&handles[i]) && handles[i] != 0;
        }
        if (!ok || !reader.AtEnd()) {
            Loglane::ErrorLog("CProcessBus::EnumRemote: malformed answer of process %u", pid);
            continue;
        }
        for (uint64_t handle : handles) {
            windows.push_back(_Proxy(pid, handle));
        }
    }
    return windows;
}

bool CProcessBus::Describe(HWND window, SRemoteWindowInfo* info) {
    STarget target;
    if (!_Target(window, &target) || target.remote == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    CBusWriter writer;
    writer.U64(target.remote);
    std::vector<uint8_t> reply;
    if (!_Ask(target.pid, writer.Frame(EBusKind::Info), EBusKind::Info, &reply)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    CBusReader reader(reply.data(), reply.size());
    uint8_t exists = 0;
    uint8_t visible = 0;
    uint8_t minimized = 0;
    bool ok = reader.U8(&exists);
    if (ok && exists == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ok = ok && reader.U32(&info->threadId) && reader.U32(&info->style) && reader.U32(&info->exStyle) &&
         reader.U8(&visible) && reader.U8(&minimized) && reader.I32(&left) && reader.I32(&top) &&
         reader.I32(&right) && reader.I32(&bottom) && reader.Text(&info->className) &&
         reader.Text(&info->title) && reader.AtEnd();
    if (!ok) {
        Loglane::ErrorLog("CProcessBus::Describe: malformed answer of process %u", target.pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    info->processId = target.pid;
    info->visible = visible != 0;
    info->minimized = minimized != 0;
    info->rect = RECT{left, top, right, bottom};
    return true;
}

BOOL CProcessBus::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    STarget target;
    if (!_Target(window, &target) || target.remote == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!MayCross(message, lParam, false)) {
        Loglane::ErrorLog("CProcessBus::Post: message %u carries a pointer and cannot go to another process",
                          message);
        SetLastError(message == WM_COPYDATA ? ERROR_MESSAGE_SYNC_ONLY : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CBusWriter writer;
    writer.U64(target.remote);
    writer.U32(message);
    writer.U64(wParam);
    writer.I64(lParam);
    std::vector<uint8_t> reply;
    if (!_Ask(target.pid, writer.Frame(EBusKind::Post), EBusKind::Post, &reply)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    CBusReader reader(reply.data(), reply.size());
    uint8_t ok = 0;
    int64_t unused = 0;
    uint32_t error = 0;
    if (!reader.U8(&ok) || !reader.I64(&unused) || !reader.U32(&error) || !reader.AtEnd()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (ok == 0) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

bool CProcessBus::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                       LRESULT* result) {
    *result = 0;
    STarget target;
    if (!_Target(window, &target) || target.remote == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!MayCross(message, lParam, true)) {
        Loglane::ErrorLog("CProcessBus::Send: message %u carries a pointer and cannot go to another process",
                          message);
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    CBusWriter writer;
    writer.U64(target.remote);
    writer.U32(message);
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data == nullptr || (data->cbData > 0 && data->lpData == nullptr) ||
            data->cbData > kBusMaxBody - 4096u) {
            Loglane::ErrorLog("CProcessBus::Send: WM_COPYDATA without its data or too large refused");
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // The sender window the receiver will see in wParam.
        DWORD senderPid = 0;
        uint64_t senderWindow = 0;
        HWND sender = reinterpret_cast<HWND>(wParam);
        STarget remoteSender;
        if (IsRemote(sender) && _Target(sender, &remoteSender)) {
            senderPid = remoteSender.pid;
            senderWindow = remoteSender.remote;
        } else if (sender != nullptr && CWindowTable::Instance().Get(sender)) {
            senderPid = static_cast<DWORD>(getpid());
            senderWindow = reinterpret_cast<uintptr_t>(sender);
        }
        writer.U64(0);
        writer.I64(0);
        writer.U32(senderPid);
        writer.U64(senderWindow);
        writer.U8(1);
        writer.U64(data->dwData);
        writer.Bytes(data->lpData, data->cbData);
    } else {
        writer.U64(wParam);
        writer.I64(lParam);
        writer.U32(0);
        writer.U64(0);
        writer.U8(0);
        writer.U64(0);
        writer.Bytes(nullptr, 0);
    }
    int fd = _Connect(target.pid, false);
    if (fd < 0) {
        _ForgetProcess(target.pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!BusWriteAll(fd, writer.Frame(EBusKind::Send))) {
        close(fd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The answer is read on a helper thread so that this thread keeps
    // handling what is sent to its own windows meanwhile: the other side may
    // send back to us before it answers.
    struct SAnswer {
        std::atomic<bool> done{false};
        bool ok = false;
        EBusKind kind{};
        std::vector<uint8_t> body;
    };
    auto answer = std::make_shared<SAnswer>();
    std::shared_ptr<CThreadQueue> queue = CThreadQueue::Current();
    std::thread reader([fd, answer, queue] {
        answer->ok = BusReadFrame(fd, &answer->kind, &answer->body);
        answer->done = true;
        queue->Wake();
    });
    bool inTime = queue->WaitHandlingSends([&] { return answer->done.load(); }, timeoutMs);
    if (!inTime) {
        shutdown(fd, SHUT_RDWR);  // releases the reader
    }
    reader.join();
    close(fd);
    if (!inTime) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    CBusReader parse(answer->body.data(), answer->body.size());
    uint8_t ok = 0;
    int64_t value = 0;
    uint32_t error = 0;
    if (!answer->ok || answer->kind != EBusKind::Send || !parse.U8(&ok) || !parse.I64(&value) ||
        !parse.U32(&error) || !parse.AtEnd()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // the process ended before it answered
        return false;
    }
    if (ok == 0) {
        SetLastError(error);
        return false;
    }
    *result = static_cast<LRESULT>(value);
    return true;
}

BOOL CProcessBus::Show(HWND window, int command) {
    STarget target;
    if (!_Target(window, &target) || target.remote == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    CBusWriter writer;
    writer.U64(target.remote);
    writer.I32(command);
    int fd = _Connect(target.pid, false);
    if (fd < 0) {
        _ForgetProcess(target.pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    EBusKind kind{};
    std::vector<uint8_t> reply;
    bool ok = BusWriteAll(fd, writer.Frame(EBusKind::Show)) && BusReadFrame(fd, &kind, &reply) &&
              kind == EBusKind::Show;
    close(fd);
    CBusReader reader(reply.data(), reply.size());
    uint8_t previous = 0;
    if (!ok || !reader.U8(&previous) || !reader.AtEnd()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return previous != 0 ? TRUE : FALSE;
}

// ---- the serving side ----------------------------------------------------------

void CProcessBus::_Listen(int listenFd) {
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                continue;
            }
            Loglane::ErrorLog("CProcessBus: accept failed, errno %d; the bus stops answering", errno);
            return;
        }
        _ReapWorkers();
        _Serve(fd);
    }
}

void CProcessBus::_ReapWorkers() {
    std::lock_guard<std::mutex> guard(m_workersLock);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if ((*it)->finished) {
            (*it)->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void CProcessBus::_Serve(int fd) {
    ucred cred{};
    if (!PeerCredentials(fd, &cred) || cred.uid != geteuid()) {
        Loglane::ErrorLog("CProcessBus: a connection from another user was refused");
        close(fd);
        return;
    }
    // A peer that connects and says nothing must not hold the listener.
    SetSocketTimeout(fd, SO_RCVTIMEO, kQueryTimeoutSeconds);
    SetSocketTimeout(fd, SO_SNDTIMEO, kQueryTimeoutSeconds);
    EBusKind kind{};
    std::vector<uint8_t> body;
    if (!BusReadFrame(fd, &kind, &body)) {
        close(fd);
        return;
    }
    CWindowTable& table = CWindowTable::Instance();
    CBusReader reader(body.data(), body.size());
    switch (kind) {
        case EBusKind::Find: {
            uint8_t hasClass = 0, hasTitle = 0;
            std::wstring className, title;
            if (!reader.U8(&hasClass) || !reader.Text(&className) || !reader.U8(&hasTitle) ||
                !reader.Text(&title) || !reader.AtEnd()) {
                Loglane::ErrorLog("CProcessBus: malformed find request of process %d refused", cred.pid);
                break;
            }
            HWND found = table.FindLocal(hasClass != 0 ? className.c_str() : nullptr,
                                         hasTitle != 0 ? title.c_str() : nullptr);
            CBusWriter writer;
            writer.U64(reinterpret_cast<uintptr_t>(found));
            Reply(fd, kind, writer);
            break;
        }
        case EBusKind::Enum: {
            if (!reader.AtEnd()) {
                break;
            }
            std::vector<uint64_t> handles;
            for (const auto& window : table.TopLevel()) {
                std::lock_guard<std::mutex> guard(table.Lock());
                if (!window->destroying) {
                    handles.push_back(reinterpret_cast<uintptr_t>(window->handle));
                }
            }
            CBusWriter writer;
            writer.U32(static_cast<uint32_t>(handles.size()));
            for (uint64_t handle : handles) {
                writer.U64(handle);
            }
            Reply(fd, kind, writer);
            break;
        }
        case EBusKind::Info: {
            uint64_t handle = 0;
            if (!reader.U64(&handle) || !reader.AtEnd()) {
                Loglane::ErrorLog("CProcessBus: malformed info request of process %d refused", cred.pid);
                break;
            }
            HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
            auto found = IsRemote(window) ? nullptr : table.Get(window);
            bool visible = found && IsWindowVisible(window);
            CBusWriter writer;
            if (!found) {
                writer.U8(0);
                Reply(fd, kind, writer);
                break;
            }
            std::lock_guard<std::mutex> guard(table.Lock());
            if (found->destroying) {
                writer.U8(0);
                Reply(fd, kind, writer);
                break;
            }
            writer.U8(1);
            writer.U32(found->ownerThread);
            writer.U32(found->style | (visible ? static_cast<DWORD>(WS_VISIBLE) : 0));
            writer.U32(found->exStyle);
            writer.U8(visible ? 1 : 0);
            writer.U8(found->minimized ? 1 : 0);
            writer.I32(found->rect.left);
            writer.I32(found->rect.top);
            writer.I32(found->rect.right);
            writer.I32(found->rect.bottom);
            writer.Text(found->className);
            writer.Text(found->title);
            Reply(fd, kind, writer);
            break;
        }
        case EBusKind::Post: {
            uint64_t handle = 0, wParam = 0;
            uint32_t message = 0;
            int64_t lParam = 0;
            if (!reader.U64(&handle) || !reader.U32(&message) || !reader.U64(&wParam) ||
                !reader.I64(&lParam) || !reader.AtEnd()) {
                Loglane::ErrorLog("CProcessBus: malformed post request of process %d refused", cred.pid);
                ReplyFailure(fd, kind, ERROR_INVALID_PARAMETER);
                break;
            }
            HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
            if (!MayCross(message, static_cast<LPARAM>(lParam), false)) {
                Loglane::ErrorLog("CProcessBus: message %u of process %d carries a pointer; refused", message,
                                  cred.pid);
                ReplyFailure(fd, kind, ERROR_INVALID_PARAMETER);
                break;
            }
            if (IsRemote(window) || !table.Get(window) ||
                !PostMessageW(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam))) {
                ReplyFailure(fd, kind, ERROR_INVALID_WINDOW_HANDLE);
                break;
            }
            CBusWriter writer;
            writer.U8(1);
            writer.I64(0);
            writer.U32(0);
            Reply(fd, kind, writer);
            break;
        }
        case EBusKind::Send:
        case EBusKind::Show: {
            // These wait for a window procedure: on a worker, so that the
            // listener keeps answering (the window's thread may be asking us).
            auto worker = std::make_shared<SWorker>();
            DWORD peer = static_cast<DWORD>(cred.pid);
            std::lock_guard<std::mutex> guard(m_workersLock);
            worker->thread = std::thread([this, fd, peer, kind, worker, body = std::move(body)]() mutable {
                if (kind == EBusKind::Send) {
                    _ServeSend(fd, peer, std::move(body));
                } else {
                    _ServeShow(fd, std::move(body));
                }
                close(fd);
                worker->finished = true;
            });
            m_workers.push_back(worker);
            return;  // the worker closes the connection
        }
        default:
            Loglane::ErrorLog("CProcessBus: unknown request %u of process %d refused",
                              static_cast<unsigned>(kind), cred.pid);
            break;
    }
    close(fd);
}

void CProcessBus::_ServeSend(int fd, DWORD peerPid, std::vector<uint8_t> body) {
    // The answer may take as long as the window procedure does.
    SetSocketTimeout(fd, SO_SNDTIMEO, 0);
    CBusReader reader(body.data(), body.size());
    uint64_t handle = 0, wParam = 0, senderWindow = 0, dwData = 0;
    uint32_t message = 0, senderPid = 0;
    int64_t lParam = 0;
    uint8_t hasCopy = 0;
    std::vector<uint8_t> payload;
    if (!reader.U64(&handle) || !reader.U32(&message) || !reader.U64(&wParam) || !reader.I64(&lParam) ||
        !reader.U32(&senderPid) || !reader.U64(&senderWindow) || !reader.U8(&hasCopy) ||
        !reader.U64(&dwData) || !reader.Bytes(&payload, kBusMaxBody) || !reader.AtEnd()) {
        Loglane::ErrorLog("CProcessBus: malformed send request of process %u refused", peerPid);
        ReplyFailure(fd, EBusKind::Send, ERROR_INVALID_PARAMETER);
        return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    if (IsRemote(window) || !CWindowTable::Instance().Get(window)) {
        ReplyFailure(fd, EBusKind::Send, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    LRESULT result = 0;
    if (message == WM_COPYDATA) {
        if (hasCopy == 0) {
            ReplyFailure(fd, EBusKind::Send, ERROR_INVALID_PARAMETER);
            return;
        }
        // wParam always names the process that really sent it (as the
        // kernel reports the socket's peer), whatever window it claimed:
        // GetWindowThreadProcessId on it tells the receiver who is talking.
        HWND sender = _Proxy(peerPid, senderPid == peerPid ? senderWindow : 0);
        COPYDATASTRUCT data{};
        data.dwData = static_cast<ULONG_PTR>(dwData);
        data.cbData = static_cast<DWORD>(payload.size());
        data.lpData = payload.empty() ? nullptr : payload.data();
        result = SendMessageW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                              reinterpret_cast<LPARAM>(&data));
    } else {
        if (hasCopy != 0 || !payload.empty() || !MayCross(message, static_cast<LPARAM>(lParam), true)) {
            Loglane::ErrorLog("CProcessBus: message %u of process %u carries a pointer; refused", message,
                              peerPid);
            ReplyFailure(fd, EBusKind::Send, ERROR_INVALID_PARAMETER);
            return;
        }
        result = SendMessageW(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    }
    CBusWriter writer;
    writer.U8(1);
    writer.I64(result);
    writer.U32(0);
    Reply(fd, EBusKind::Send, writer);
}

void CProcessBus::_ServeShow(int fd, std::vector<uint8_t> body) {
    CBusReader reader(body.data(), body.size());
    uint64_t handle = 0;
    int32_t command = 0;
    if (!reader.U64(&handle) || !reader.I32(&command) || !reader.AtEnd() || command < SW_HIDE ||
        command > SW_SHOWDEFAULT) {
        Loglane::ErrorLog("CProcessBus: malformed show request refused");
        return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    if (IsRemote(window) || !CWindowTable::Instance().Get(window)) {
        return;
    }
    CBusWriter writer;
    writer.U8(ShowWindow(window, command) ? 1 : 0);
    Reply(fd, EBusKind::Show, writer);
}

}  // namespace KesWin32
