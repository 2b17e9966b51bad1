// The answering side of the window bus: the listener and what it answers.
#include "CProcessBus.h"

#include <windows.h>

#include "BusMessages.h"
#include "BusSocket.h"
#include "CWindowTable.h"
#include "Loglane.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace KesWin32 {

using namespace BusMessages;
using namespace BusSocket;

namespace {

template <typename TAnswer>
void Reply(int fd, const TAnswer& answer) {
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
    std::atomic<bool> finished{false};
};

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
    switch (kind) {
        case EBusKind::Find: {
            FindRequest request;
            if (!Parse(kind, body, &request)) {
                Loglane::ErrorLog("CProcessBus: malformed find request of process %d refused", cred.pid);
                break;
            }
            FindAnswer answer;
            answer.window = reinterpret_cast<uintptr_t>(
                table.FindLocal(request.hasClass ? request.className.c_str() : nullptr,
                                request.hasTitle ? request.title.c_str() : nullptr));
            Reply(fd, answer);
            break;
        }
        case EBusKind::Enum: {
            EnumRequest request;
            if (!Parse(kind, body, &request)) {
                break;
            }
            EnumAnswer answer;
            for (const auto& window : table.TopLevel()) {
                std::lock_guard<std::mutex> guard(table.Lock());
                if (!window->destroying) {
                    answer.windows.push_back(reinterpret_cast<uintptr_t>(window->handle));
                }
            }
            Reply(fd, answer);
            break;
        }
        case EBusKind::Info: {
            InfoRequest request;
            if (!Parse(kind, body, &request)) {
                Loglane::ErrorLog("CProcessBus: malformed info request of process %d refused", cred.pid);
                break;
            }
            HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
            auto found = IsRemote(window) ? nullptr : table.Get(window);
            bool visible = found && IsWindowVisible(window);
            InfoAnswer answer;
            if (found) {
                std::lock_guard<std::mutex> guard(table.Lock());
                if (!found->destroying) {
                    answer.exists = true;
                    answer.threadId = found->ownerThread;
                    answer.style = found->style | (visible ? static_cast<DWORD>(WS_VISIBLE) : 0);
                    answer.exStyle = found->exStyle;
                    answer.visible = visible;
                    answer.minimized = found->minimized;
                    answer.rect = found->rect;
                    answer.className = found->className;
                    answer.title = found->title;
                }
            }
            Reply(fd, answer);
            break;
        }
        case EBusKind::Post: {
            PostRequest request;
            if (!Parse(kind, body, &request)) {
                Loglane::ErrorLog("CProcessBus: malformed post request of process %d refused", cred.pid);
                ReplyFailure<PostAnswer>(fd, ERROR_INVALID_PARAMETER);
                break;
            }
            HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
            if (!MayCross(request.message, static_cast<LPARAM>(request.lParam), false)) {
                Loglane::ErrorLog("CProcessBus: message %u of process %d carries a pointer; refused",
                                  request.message, cred.pid);
                ReplyFailure<PostAnswer>(fd, ERROR_INVALID_PARAMETER);
                break;
            }
            if (IsRemote(window) || !table.Get(window) ||
                !PostMessageW(window, request.message, static_cast<WPARAM>(request.wParam),
                              static_cast<LPARAM>(request.lParam))) {
                ReplyFailure<PostAnswer>(fd, ERROR_INVALID_WINDOW_HANDLE);
                break;
            }
            PostAnswer answer;
            answer.ok = true;
            Reply(fd, answer);
            break;
        }
        case EBusKind::Send:
        case EBusKind::Show: {
            // These wait for a window procedure: on a worker, so that the
            // listener keeps answering (the window's thread may be asking us).
            auto worker = std::make_shared<Worker>();
            DWORD peer = static_cast<DWORD>(cred.pid);
            std::lock_guard<std::mutex> guard(m_workersLock);
            worker->thread = std::thread([this, fd, peer, kind, worker, body = std::move(body)]() mutable {
                if (kind == EBusKind::Send) {
                    _ServeSend(fd, peer, body);
                } else {
                    _ServeShow(fd, body);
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
    if (IsRemote(window) || !CWindowTable::Instance().Get(window)) {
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
        result = SendMessageW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                              reinterpret_cast<LPARAM>(&data));
    } else {
        if (request.hasCopy || !request.payload.empty() ||
            !MayCross(request.message, static_cast<LPARAM>(request.lParam), true)) {
            Loglane::ErrorLog("CProcessBus: message %u of process %u carries a pointer; refused", request.message,
                              peerPid);
            ReplyFailure<SendAnswer>(fd, ERROR_INVALID_PARAMETER);
            return;
        }
        result = SendMessageW(window, request.message, static_cast<WPARAM>(request.wParam),
                              static_cast<LPARAM>(request.lParam));
    }
    SendAnswer answer;
    answer.ok = true;
    answer.value = result;
    Reply(fd, answer);
}

void CProcessBus::_ServeShow(int fd, const std::vector<uint8_t>& body) {
    ShowRequest request;
    if (!Parse(EBusKind::Show, body, &request) || request.command < SW_HIDE || request.command > SW_SHOWDEFAULT) {
        Loglane::ErrorLog("CProcessBus: malformed show request refused");
        return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    if (IsRemote(window) || !CWindowTable::Instance().Get(window)) {
        return;
    }
    ShowAnswer answer;
    answer.previous = ShowWindow(window, request.command) != FALSE;
    Reply(fd, answer);
}

}  // namespace KesWin32
