// The answering side of the window bus: the listener and what it answers.
#include "CProcessBus.h"

#include <windows.h>

#include "BusMessages.h"
#include "BusSocket.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "InProcessOnly.h"
#include "KesClock.h"
#include "Loglane.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cerrno>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace KesWin32 {

using namespace BusMessages;
using namespace BusSocket;

namespace {

// More connections than the programs of a machine open at once; beyond it a
// flood of idle connections would only eat threads.
const size_t kMaxConnections = 64;
// Connections one process may hold at once: far more than a program's
// threads ask at a time, and few enough that one process cannot take the
// whole of kMaxConnections from the others.
const size_t kMaxConnectionsPerProcess = 8;

// Reads `size` bytes by the clock deadline `deadlineMs`; false when the peer
// closed, failed or was too slow.
bool ReadBy(int fd, uint64_t deadlineMs, void* data, size_t size) {
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const uint64_t now = KesClock::NowMs();
        if (now >= deadlineMs) {
            return false;
        }
        // At most a second at a time, so that a change of the clock's pace is seen.
        const auto real =
            std::chrono::duration_cast<std::chrono::milliseconds>(KesClock::ToReal(deadlineMs - now));
        pollfd entry{fd, POLLIN, 0};
        int ready =
            poll(&entry, 1, static_cast<int>(std::min<int64_t>(std::max<int64_t>(real.count(), 1), 1000)));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        ssize_t got = recv(fd, out + done, size - done, MSG_DONTWAIT);
        if (got > 0) {
            done += static_cast<size_t>(got);
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
    }
    return true;
}

// Marks this thread's connection answered. It runs before the answer is
// written: once the asker has its answer, its connection no longer counts
// against it, so a program asking one question after another is never
// refused while the workers of its earlier questions are still ending.
thread_local std::function<void()> t_answering;

template <typename TAnswer>
void Reply(int fd, const TAnswer& answer) {
    if (t_answering) {
        t_answering();
        t_answering = nullptr;
    }
    BusWriteAll(fd, Frame(answer));
}

template <typename TAnswer>
void ReplyFailure(int fd, DWORD error) {
    TAnswer answer;
    answer.error = error;
    Reply(fd, answer);
}

}  // namespace

struct CProcessBus::Worker {
    std::thread thread;
    int fd = -1;  // -1 once closed; guarded by m_workersLock
    bool finished = false;
    bool answered = false;  // its answer is out (or going out): it holds nothing of the asker's
    pid_t peer = 0;
};

void CProcessBus::_Listen(int listenFd) {
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                continue;
            }
            std::lock_guard<std::mutex> guard(m_workersLock);
            if (m_stopping) {
                return;
            }
            Loglane::ErrorLog("CProcessBus: accept failed, errno %d; the bus stops answering", errno);
            return;
        }
        ucred cred{};
        if (!PeerCredentials(fd, &cred) || cred.uid != geteuid()) {
            Loglane::ErrorLog("CProcessBus: a connection from another user was refused");
            close(fd);
            continue;
        }
        // Each connection is read and answered on a worker of its own, so
        // that a peer that is slow to ask holds no one else.
        std::lock_guard<std::mutex> guard(m_workersLock);
        if (m_stopping) {
            close(fd);
            return;
        }
        // Only connections still waiting for their request or its answer
        // count: a worker that has answered merely closes and ends, however
        // late a busy machine lets it run.
        auto waiting = [](const std::shared_ptr<Worker>& w) { return !w->finished && !w->answered; };
        const size_t open = static_cast<size_t>(std::count_if(m_workers.begin(), m_workers.end(), waiting));
        if (open >= kMaxConnections) {
            Loglane::ErrorLog("CProcessBus: %zu connections open; one of process %d refused", open, cred.pid);
            close(fd);
            continue;
        }
        const size_t fromPeer = static_cast<size_t>(std::count_if(
            m_workers.begin(), m_workers.end(), [&cred, &waiting](const std::shared_ptr<Worker>& w) {
                return waiting(w) && w->peer == cred.pid;
            }));
        if (fromPeer >= kMaxConnectionsPerProcess) {
            Loglane::ErrorLog("CProcessBus: process %d holds %zu connections; one more refused", cred.pid,
                              fromPeer);
            close(fd);
            continue;
        }
        auto worker = std::make_shared<Worker>();
        worker->fd = fd;
        worker->peer = cred.pid;
        DWORD peer = static_cast<DWORD>(cred.pid);
        worker->thread = std::thread([this, fd, peer, worker] {
            t_answering = [this, worker] {
                std::lock_guard<std::mutex> answered(m_workersLock);
                worker->answered = true;
            };
            _Serve(fd, peer);
            t_answering = nullptr;
            std::unique_lock<std::mutex> done(m_workersLock);
            m_workersChanged.wait(done, [this] { return !m_holdAnsweredForTesting || m_stopping; });
            close(fd);
            worker->fd = -1;
            worker->finished = true;
            m_workersChanged.notify_all();
        });
        m_workers.push_back(worker);
    }
}

void CProcessBus::_Reap() {
    std::unique_lock<std::mutex> guard(m_workersLock);
    for (;;) {
        m_workersChanged.wait(guard, [this] {
            return m_stopping || std::any_of(m_workers.begin(), m_workers.end(),
                                             [](const std::shared_ptr<Worker>& w) { return w->finished; });
        });
        std::vector<std::shared_ptr<Worker>> ended;
        for (const auto& worker : m_workers) {
            if (worker->finished) {
                ended.push_back(worker);
            }
        }
        guard.unlock();
        for (const auto& worker : ended) {
            worker->thread.join();
        }
        guard.lock();
        // Listed until joined, so that nobody sees a worker gone that still runs.
        for (const auto& worker : ended) {
            m_workers.erase(std::find(m_workers.begin(), m_workers.end(), worker));
        }
        m_workersChanged.notify_all();
        if (m_stopping) {
            return;
        }
    }
}

void CProcessBus::_StopAtExit() {
    Instance()._Stop();
}

void CProcessBus::_Stop() {
    std::unique_lock<std::mutex> guard(m_workersLock);
    if (m_stopping || m_listenFd < 0) {
        return;
    }
    m_stopping = true;
    shutdown(m_listenFd, SHUT_RDWR);  // accept fails: the listener ends
    for (const auto& worker : m_workers) {
        // Only the reading side is cut: a worker still waiting for its
        // request ends, but one that has already carried a request out
        // (posted a message that may be what makes us exit) still gets its
        // answer out, within the wait below, so the asker is not told the
        // window was gone.
        if (worker->fd >= 0) {
            shutdown(worker->fd, SHUT_RD);
        }
    }
    m_workersChanged.notify_all();
    guard.unlock();
    if (m_listener.joinable()) {
        m_listener.join();
    }
    if (m_reaper.joinable()) {
        m_reaper.join();
    }
    close(m_listenFd);
    guard.lock();
    // A worker still in a window procedure may wait for a thread that has
    // ended: it is given a moment, then let go with the process.
    m_workersChanged.wait_for(guard, std::chrono::seconds(1), [this] {
        return std::all_of(m_workers.begin(), m_workers.end(),
                           [](const std::shared_ptr<Worker>& w) { return w->finished; });
    });
    std::vector<std::shared_ptr<Worker>> workers;
    workers.swap(m_workers);
    guard.unlock();
    for (const auto& worker : workers) {
        if (!worker->thread.joinable()) {
            continue;
        }
        if (worker->finished && worker->thread.get_id() != std::this_thread::get_id()) {
            worker->thread.join();
        } else {
            worker->thread.detach();
        }
    }
}

void CProcessBus::HoldAnsweredWorkersForTesting(bool hold) {
    std::lock_guard<std::mutex> guard(m_workersLock);
    m_holdAnsweredForTesting = hold;
    m_workersChanged.notify_all();
}

bool CProcessBus::WaitWorkersJoinedForTesting(uint64_t realMs) {
    std::unique_lock<std::mutex> guard(m_workersLock);
    return m_workersChanged.wait_for(guard, std::chrono::milliseconds(realMs),
                                     [this] { return m_workers.empty(); });
}

std::shared_ptr<CWin32Window> CProcessBus::_Exposed(HWND window) {
    if (IsRemote(window)) {
        return nullptr;
    }
    auto found = CWindowTable::Instance().Get(window);
    return found && !IsInProcessClass(found->className) ? found : nullptr;
}

void CProcessBus::_Serve(int fd, DWORD peer) {
    // The whole request must arrive by the deadline, however it trickles in.
    SetSocketTimeout(fd, SO_SNDTIMEO, kQueryTimeoutSeconds);
    const uint64_t deadline = KesClock::NowMs() + static_cast<uint64_t>(kQueryTimeoutSeconds) * 1000u;
    EBusKind kind{};
    std::vector<uint8_t> body;
    uint8_t header[kBusHeaderSize];
    uint32_t size = 0;
    if (!ReadBy(fd, deadline, header, sizeof(header))) {
        return;  // the peer closed or took too long: nothing to report
    }
    if (!ParseBusHeader(header, &kind, &size)) {
        Loglane::ErrorLog("CProcessBus: malformed frame header of process %u refused", peer);
        return;
    }
    body.resize(size);
    if (size > 0 && !ReadBy(fd, deadline, body.data(), size)) {
        Loglane::ErrorLog("CProcessBus: request of process %u not complete in time; dropped", peer);
        return;
    }
    switch (kind) {
        case EBusKind::Find:
            _ServeFind(fd, peer, body);
            break;
        case EBusKind::Enum:
            _ServeEnum(fd, body);
            break;
        case EBusKind::Info:
            _ServeInfo(fd, peer, body);
            break;
        case EBusKind::Post:
            _ServePost(fd, peer, body);
            break;
        case EBusKind::Send:
            _ServeSend(fd, peer, body);
            break;
        case EBusKind::Show:
            _ServeShow(fd, body);
            break;
        case EBusKind::Control:
            _ServeControl(fd, peer, body);
            break;
        default:
            Loglane::ErrorLog("CProcessBus: unknown request %u of process %d refused",
                              static_cast<unsigned>(kind), peer);
            break;
    }
}

void CProcessBus::_ServeFind(int fd, DWORD peer, const std::vector<uint8_t>& body) {
    CWindowTable& table = CWindowTable::Instance();
    FindRequest request;
    if (!Parse(EBusKind::Find, body, &request)) {
        Loglane::ErrorLog("CProcessBus: malformed find request of process %d refused", peer);
        return;
    }
    FindAnswer answer;
    answer.window = reinterpret_cast<uintptr_t>(
        table.FindLocal(request.hasClass ? request.className.c_str() : nullptr,
                        request.hasTitle ? request.title.c_str() : nullptr, true));
    Reply(fd, answer);
}

void CProcessBus::_ServeEnum(int fd, const std::vector<uint8_t>& body) {
    CWindowTable& table = CWindowTable::Instance();
    EnumRequest request;
    if (!Parse(EBusKind::Enum, body, &request)) {
        return;
    }
    EnumAnswer answer;
    for (const auto& window : table.TopLevel()) {
        std::lock_guard<std::mutex> guard(table.Lock());
        if (!window->destroying && !IsInProcessClass(window->className)) {
            answer.windows.push_back(reinterpret_cast<uintptr_t>(window->handle));
            answer.titles.push_back(window->title);
            answer.classNames.push_back(window->className);
        }
    }
    Reply(fd, answer);
}

void CProcessBus::_ServeInfo(int fd, DWORD peer, const std::vector<uint8_t>& body) {
    CWindowTable& table = CWindowTable::Instance();
    InfoRequest request;
    if (!Parse(EBusKind::Info, body, &request)) {
        Loglane::ErrorLog("CProcessBus: malformed info request of process %d refused", peer);
        return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    auto found = _Exposed(window);
    bool visible = found && IsWindowVisible(window);
    InfoAnswer answer;
    if (found) {
        Identify(GetParent(window), &answer.parent.pid, &answer.parent.window);
        Identify(reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT)), &answer.owner.pid,
                 &answer.owner.window);
    }
    if (found) {
        std::lock_guard<std::mutex> guard(table.Lock());
        if (!found->destroying) {
            answer.exists = true;
            answer.threadId = found->ownerThread;
            answer.style = found->style | (visible ? static_cast<DWORD>(WS_VISIBLE) : 0);
            answer.exStyle = found->exStyle;
            answer.visible = visible;
            answer.minimized = found->minimized;
            answer.maximized = found->maximized;
            answer.enabled = found->enabled;
            answer.rect = found->rect;
            answer.className = found->className;
            answer.title = found->title;
        }
    }
    Reply(fd, answer);
}

void CProcessBus::_ServePost(int fd, DWORD peer, const std::vector<uint8_t>& body) {
    PostRequest request;
    if (!Parse(EBusKind::Post, body, &request)) {
        Loglane::ErrorLog("CProcessBus: malformed post request of process %d refused", peer);
        ReplyFailure<PostAnswer>(fd, ERROR_INVALID_PARAMETER);
        return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    if (!MayCross(request.message, static_cast<LPARAM>(request.lParam), false) ||
        IsInProcessMessage(request.message)) {
        Loglane::ErrorLog("CProcessBus: message %u of process %d carries a pointer; refused", request.message,
                          peer);
        ReplyFailure<PostAnswer>(fd, ERROR_INVALID_PARAMETER);
        return;
    }
    if (!_Exposed(window) || !PostFromProcess(window, request.message, static_cast<WPARAM>(request.wParam),
                                              static_cast<LPARAM>(request.lParam), peer)) {
        ReplyFailure<PostAnswer>(fd, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    PostAnswer answer;
    answer.ok = true;
    Reply(fd, answer);
}

void CProcessBus::_ServeSend(int fd, DWORD peerPid, const std::vector<uint8_t>& body) {
    // The answer may take as long as the window procedure does.
    SetSocketTimeout(fd, SO_SNDTIMEO, 0);
    SendRequest request;
    if (!Parse(EBusKind::Send, body, &request)) {
        Loglane::ErrorLog("CProcessBus: malformed send request of process %u refused", peerPid);
        ReplyFailure<SendAnswer>(fd, ERROR_INVALID_PARAMETER);
        return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    if (!_Exposed(window)) {
        ReplyFailure<SendAnswer>(fd, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    LRESULT result = 0;
    if (request.message == WM_COPYDATA) {
        if (!request.hasCopy) {
            ReplyFailure<SendAnswer>(fd, ERROR_INVALID_PARAMETER);
            return;
        }
        // wParam always names the process that really sent it (as the
        // kernel reports the socket's peer), whatever window it claimed:
        // GetWindowThreadProcessId on it tells the receiver who is talking.
        HWND sender = _Proxy(peerPid, request.senderPid == peerPid ? request.senderWindow : 0);
        COPYDATASTRUCT data{};
        data.dwData = static_cast<ULONG_PTR>(request.dwData);
        data.cbData = static_cast<DWORD>(request.payload.size());
        data.lpData = request.payload.empty() ? nullptr : request.payload.data();
        result = SendFromProcess(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                 reinterpret_cast<LPARAM>(&data), peerPid);
    } else {
        if (request.hasCopy || !request.payload.empty() ||
            !MayCross(request.message, static_cast<LPARAM>(request.lParam), true) ||
            IsInProcessMessage(request.message)) {
            Loglane::ErrorLog("CProcessBus: message %u of process %u carries a pointer; refused",
                              request.message, peerPid);
            ReplyFailure<SendAnswer>(fd, ERROR_INVALID_PARAMETER);
            return;
        }
        result = SendFromProcess(window, request.message, static_cast<WPARAM>(request.wParam),
                                 static_cast<LPARAM>(request.lParam), peerPid);
    }
    SendAnswer answer;
    answer.ok = true;
    answer.value = result;
    Reply(fd, answer);
}

void CProcessBus::_ServeShow(int fd, const std::vector<uint8_t>& body) {
    ShowRequest request;
    if (!Parse(EBusKind::Show, body, &request) || request.command < SW_HIDE ||
        request.command > SW_SHOWDEFAULT) {
        Loglane::ErrorLog("CProcessBus: malformed show request refused");
        return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    if (!_Exposed(window)) {
        return;
    }
    ShowAnswer answer;
    answer.previous = ShowWindow(window, request.command) != FALSE;
    Reply(fd, answer);
}

void CProcessBus::_ServeControl(int fd, DWORD peerPid, const std::vector<uint8_t>& body) {
    // The answer may take as long as the window procedure does.
    SetSocketTimeout(fd, SO_SNDTIMEO, 0);
    ControlRequest request;
    if (!Parse(EBusKind::Control, body, &request)) {
        Loglane::ErrorLog("CProcessBus: malformed control request of process %u refused", peerPid);
        ReplyFailure<ControlAnswer>(fd, ERROR_INVALID_PARAMETER);
        return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    if (!_Exposed(window)) {
        ReplyFailure<ControlAnswer>(fd, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    HWND ref = Resolve(request.ref.pid, request.ref.window);
    ControlAnswer answer;
    answer.ok = true;
    SetLastError(ERROR_SUCCESS);
    switch (static_cast<EControlOp>(request.op)) {
        case EControlOp::SetParent: {
            HWND previous = SetParent(window, ref);
            answer.ok = previous != nullptr;
            if (previous != GetDesktopWindow()) {
                Identify(previous, &answer.ref.pid, &answer.ref.window);
            }
            break;
        }
        case EControlOp::SetLong:
            if (request.index == GWLP_HWNDPARENT) {
                HWND previous = reinterpret_cast<HWND>(
                    SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ref)));
                Identify(previous, &answer.ref.pid, &answer.ref.window);
            } else if (request.index == GWL_STYLE || request.index == GWL_EXSTYLE) {
                answer.value = SetWindowLongPtrW(window, request.index, static_cast<LONG_PTR>(request.value));
            } else {
                // The others hold addresses and numbers of this process.
                answer.ok = false;
                SetLastError(ERROR_ACCESS_DENIED);
            }
            break;
        case EControlOp::SetPos:
            answer.ok = SetWindowPos(window, nullptr, request.x, request.y, request.cx, request.cy,
                                     request.flags) != FALSE;
            break;
        case EControlOp::Enable:
            answer.value = EnableWindow(window, request.x != 0 ? TRUE : FALSE);
            break;
        case EControlOp::Focus:
            Identify(SetFocus(window), &answer.ref.pid, &answer.ref.window);
            break;
        case EControlOp::Foreground:
            answer.ok = SetForegroundWindow(window) != FALSE;
            break;
        default:
            Loglane::ErrorLog("CProcessBus: unknown control %u of process %u refused", request.op, peerPid);
            answer.ok = false;
            SetLastError(ERROR_INVALID_PARAMETER);
            break;
    }
    if (!answer.ok) {
        answer.error = GetLastError();
    }
    Reply(fd, answer);
}

}  // namespace KesWin32
