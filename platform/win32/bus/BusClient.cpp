// The asking side of the window bus: lookups, posts, sends and show commands
// for windows of other processes.
#include "CProcessBus.h"

#include <windows.h>

#include "BusMessages.h"
#include "BusSocket.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "Loglane.h"

#include <atomic>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace KesWin32 {

using namespace BusMessages;

// Sends one frame on a connection of its own and blocks until the answer is read. It sets no last
// error itself, so callers that report one do so after a false return. When no connection can be
// made, the process is also dropped through _ForgetProcess.
template <typename TAnswer>
bool CProcessBus::_Ask(DWORD pid, const std::string& frame, TAnswer* answer) {
    int fd = _Connect(pid, true);
    if (fd < 0) {
        _ForgetProcess(pid);
        return false;
    }
    EBusKind kind{};
    std::vector<uint8_t> body;
    bool read = BusWriteAll(fd, frame) && BusReadFrame(fd, &kind, &body);
    close(fd);
    if (!read) {
        // It took the connection and closed it unanswered: it refused us
        // (see its log) or ended meanwhile.
        Loglane::ErrorLog("CProcessBus: process %u closed the connection without an answer", pid);
        return false;
    }
    if (!Parse(kind, body, answer)) {
        Loglane::ErrorLog("CProcessBus: malformed answer of process %u", pid);
        return false;
    }
    return true;
}

// A null name and an empty one are different requests: the has flags carry that difference, since
// both travel as empty text. Peers are asked one after the other and the first nonzero window
// wins; a peer that fails to answer is passed over.
HWND CProcessBus::FindRemote(LPCWSTR className, LPCWSTR title) {
    FindRequest request;
    request.hasClass = className != nullptr;
    request.className = className != nullptr ? className : L"";
    request.hasTitle = title != nullptr;
    request.title = title != nullptr ? title : L"";
    std::string frame = Frame(request);
    for (DWORD pid : _Peers()) {
        FindAnswer answer;
        if (_Ask(pid, frame, &answer) && answer.window != 0) {
            return _Proxy(pid, answer.window);
        }
    }
    return nullptr;
}

namespace {

// The innermost listing open on this thread, or null when there is none. Being per thread, it
// needs no lock.
thread_local CProcessBus::CListing* t_listing = nullptr;

}  // namespace

// Listings nest: each one remembers the listing it covers and its destructor puts that one back.
// They must therefore end in reverse order, on the thread that opened them.
CProcessBus::CListing::CListing() : m_outer(t_listing) {
    t_listing = this;
}

CProcessBus::CListing::~CListing() {
    t_listing = m_outer;
}

// Looks only in the innermost listing, not in the outer ones, and asks no other process. False
// leaves *out untouched and means that no listing is open or that the window is not in it.
bool CProcessBus::Listed(HWND window, ListedWindow* out) {
    if (t_listing == nullptr) {
        return false;
    }
    auto it = t_listing->Windows().find(window);
    if (it == t_listing->Windows().end()) {
        return false;
    }
    *out = it->second;
    return true;
}

std::vector<HWND> CProcessBus::EnumRemote(std::map<HWND, ListedWindow>* listing) {
    std::vector<HWND> windows;
    std::string frame = Frame(EnumRequest());
    for (DWORD pid : _Peers()) {
        EnumAnswer answer;
        // A peer that does not answer costs only its own windows; the others are still listed.
        if (!_Ask(pid, frame, &answer)) {
            continue;
        }
        for (size_t i = 0; i < answer.windows.size(); ++i) {
            // The same index is valid for titles and classNames because EnumAnswer::Read gives the
            // three vectors one size. The map is keyed by the proxy, the handle that callers in
            // this process hold.
            HWND proxy = _Proxy(pid, answer.windows[i]);
            windows.push_back(proxy);
            if (listing != nullptr) {
                (*listing)[proxy] = ListedWindow{answer.titles[i], answer.classNames[i]};
            }
        }
    }
    return windows;
}

// Fills *info only once a complete answer says that the window exists, so a failure leaves it as
// it was. The failures share one error code, whether the handle is unknown here, the process is
// gone or the window is.
bool CProcessBus::Describe(HWND window, RemoteWindowInfo* info) {
    Target target;
    if (!_Target(window, &target) || target.remote == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    InfoRequest request;
    request.window = target.remote;
    InfoAnswer answer;
    if (!_Ask(target.pid, Frame(request), &answer) || !answer.exists) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    info->processId = target.pid;
    info->threadId = answer.threadId;
    info->style = answer.style;
    info->exStyle = answer.exStyle;
    info->visible = answer.visible;
    info->minimized = answer.minimized;
    info->maximized = answer.maximized;
    info->enabled = answer.enabled;
    info->rect = answer.rect;
    info->className = answer.className;
    info->title = answer.title;
    // A handle has meaning only within its own process, so parent and owner arrive as pairs of
    // process and handle, and Resolve turns them into handles usable here.
    info->parent = Resolve(answer.parent.pid, answer.parent.window);
    info->owner = Resolve(answer.owner.pid, answer.owner.window);
    return true;
}

BOOL CProcessBus::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Target target;
    if (!_Target(window, &target) || target.remote == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Checked before anything is sent, because a pointer into this process means nothing in
    // another one.
    if (!MayCross(message, lParam, false)) {
        Loglane::ErrorLog("CProcessBus::Post: message %u carries a pointer and cannot go to another process",
                          message);
        SetLastError(message == WM_COPYDATA ? ERROR_MESSAGE_SYNC_ONLY : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PostRequest request;
    request.window = target.remote;
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    PostAnswer answer;
    if (!_Ask(target.pid, Frame(request), &answer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The other side answered but refused, and its error code becomes the last error of this
    // thread.
    if (!answer.ok) {
        SetLastError(answer.error);
        return FALSE;
    }
    return TRUE;
}

// Send and Control use this where _Ask would block the thread for the whole wait. Failures set the
// last error here, so callers just return false. *kind and *body are written only on success.
bool CProcessBus::_Exchange(DWORD pid, const std::string& frame, DWORD timeoutMs, EBusKind* kind,
                            std::vector<uint8_t>* body) {
    int fd = _Connect(pid, false);
    if (fd < 0) {
        _ForgetProcess(pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!BusWriteAll(fd, frame)) {
        close(fd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The answer is read on a helper thread so that this thread keeps
    // handling what is sent to its own windows meanwhile: the other side may
    // send back to us before it answers.
    struct PendingAnswer {
        std::atomic<bool> done{false};
        bool ok = false;
        EBusKind kind{};
        std::vector<uint8_t> body;
    };
    auto pending = std::make_shared<PendingAnswer>();
    // Taken on the calling thread, since Current called inside the reader would be asked from the
    // wrong thread. The lambda keeps its own reference to the queue and to the pending answer.
    std::shared_ptr<CThreadQueue> queue = CThreadQueue::Current();
    std::thread reader([fd, pending, queue] {
        pending->ok = BusReadFrame(fd, &pending->kind, &pending->body);
        // The order matters: ok, kind and body are complete before done is set, and done is set
        // before the wake. Waking first could let the waiter look, find done still false and go
        // back to waiting.
        pending->done = true;
        queue->Wake();
    });
    bool inTime = queue->WaitHandlingSends([&] { return pending->done.load(); }, timeoutMs);
    if (!inTime) {
        // Without this the join below would last until the other side answered or closed, however
        // short the timeout. The descriptor is shut down and not closed here because the reader is
        // still using it.
        shutdown(fd, SHUT_RDWR);  // releases the reader
    }
    // Must come before close, so that the descriptor number cannot be reused under the reader, and
    // before the plain fields of pending are read. A thread still joinable at its destruction
    // would end the program.
    reader.join();
    close(fd);
    // The timeout decides even if the reader finished just after it, so a late answer is dropped.
    if (!inTime) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    if (!pending->ok) {
        Loglane::ErrorLog("CProcessBus: process %u closed the connection without an answer", pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // it refused us (see its log) or ended before it answered
        return false;
    }
    *kind = pending->kind;
    body->swap(pending->body);
    return true;
}

// *result is 0 on every failure, and the last error tells a failure from a window that answered 0.
bool CProcessBus::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                       LRESULT* result) {
    *result = 0;
    Target target;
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
    SendRequest request;
    request.window = target.remote;
    request.message = message;
    // lParam points to a structure in this process, so its contents travel as the payload, and the
    // request's wParam and lParam are not filled in.
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // A null lpData is fine when cbData is 0. The limit keeps 4096 bytes of the largest body
        // free for the fields sent beside the payload.
        if (data == nullptr || (data->cbData > 0 && data->lpData == nullptr) ||
            data->cbData > kBusMaxBody - 4096u) {
            Loglane::ErrorLog("CProcessBus::Send: WM_COPYDATA without its data or too large refused");
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // The sender window the receiver will see in wParam.
        HWND sender = reinterpret_cast<HWND>(wParam);
        Target remoteSender;
        // The sender goes out as its real owner's process and handle: a proxy for window 0x50 of
        // process 300 is sent as 300 and 0x50, a window of our own with our pid. Any other handle
        // leaves the sender fields unset.
        if (IsRemote(sender) && _Target(sender, &remoteSender)) {
            request.senderPid = remoteSender.pid;
            request.senderWindow = remoteSender.remote;
        } else if (sender != nullptr && CWindowTable::Instance().Get(sender)) {
            request.senderPid = static_cast<DWORD>(getpid());
            request.senderWindow = reinterpret_cast<uintptr_t>(sender);
        }
        request.hasCopy = true;
        request.dwData = data->dwData;
        const uint8_t* bytes = static_cast<const uint8_t*>(data->lpData);
        request.payload.assign(bytes, bytes + data->cbData);
    } else {
        request.wParam = wParam;
        request.lParam = lParam;
    }
    EBusKind kind{};
    std::vector<uint8_t> body;
    if (!_Exchange(target.pid, Frame(request), timeoutMs, &kind, &body)) {
        return false;
    }
    SendAnswer answer;
    if (!Parse(kind, body, &answer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // the process ended before it answered
        return false;
    }
    if (!answer.ok) {
        SetLastError(answer.error);
        return false;
    }
    *result = static_cast<LRESULT>(answer.value);
    return true;
}

// FALSE stands both for a failure and for an answer whose previous flag is false; only the
// failures set the last error.
BOOL CProcessBus::Show(HWND window, int command) {
    Target target;
    if (!_Target(window, &target) || target.remote == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ShowRequest request;
    request.window = target.remote;
    request.command = command;
    int fd = _Connect(target.pid, false);
    if (fd < 0) {
        _ForgetProcess(target.pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    EBusKind kind{};
    std::vector<uint8_t> body;
    bool read = BusWriteAll(fd, Frame(request)) && BusReadFrame(fd, &kind, &body);
    close(fd);
    ShowAnswer answer;
    if (!read || !Parse(kind, body, &answer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return answer.previous ? TRUE : FALSE;
}

// The reverse of Resolve: makes a handle of this process into a pair that another process can
// understand. Null, the desktop window and a proxy without a known target give 0 and 0, which
// Resolve turns back into null.
void CProcessBus::Identify(HWND window, DWORD* pid, uint64_t* handle) {
    *pid = 0;
    *handle = 0;
    if (window == nullptr || window == GetDesktopWindow()) {
        return;
    }
    Target target;
    if (IsRemote(window)) {
        if (_Target(window, &target)) {
            *pid = target.pid;
            *handle = target.remote;
        }
        return;
    }
    *pid = static_cast<DWORD>(getpid());
    *handle = reinterpret_cast<uintptr_t>(window);
}

// If our own pid is 100, the pair 100 and 0x20 gives back the handle 0x20 as it stands, with no
// check that the window still exists, while 200 and 0x20 gives a proxy.
HWND CProcessBus::Resolve(DWORD pid, uint64_t handle) {
    if (pid == 0 || handle == 0) {
        return nullptr;
    }
    if (pid == static_cast<DWORD>(getpid())) {
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    }
    return _Proxy(pid, handle);
}

// Both outputs are cleared first and filled only from an answer that says ok, so callers may read
// them after a failure.
bool CProcessBus::Control(HWND window, const RemoteControl& control, LONG_PTR* value, HWND* ref) {
    *value = 0;
    *ref = nullptr;
    Target target;
    if (!_Target(window, &target) || target.remote == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    ControlRequest request;
    request.window = target.remote;
    request.op = control.op;
    request.index = control.index;
    request.value = control.value;
    request.x = control.x;
    request.y = control.y;
    request.cx = control.cx;
    request.cy = control.cy;
    request.flags = control.flags;
    Identify(control.ref, &request.ref.pid, &request.ref.window);
    EBusKind kind{};
    std::vector<uint8_t> body;
    // There is no time limit: the wait ends with an answer or a closed connection. Sends to this
    // thread's windows are handled meanwhile.
    if (!_Exchange(target.pid, Frame(request), INFINITE, &kind, &body)) {
        return false;
    }
    ControlAnswer answer;
    if (!Parse(kind, body, &answer)) {
        Loglane::ErrorLog("CProcessBus: malformed answer of process %u", target.pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!answer.ok) {
        SetLastError(answer.error);
        return false;
    }
    *value = static_cast<LONG_PTR>(answer.value);
    *ref = Resolve(answer.ref.pid, answer.ref.window);
    return true;
}

}  // namespace KesWin32
