// Finding windows, the default procedure, posting and sending messages, and
// the message loop of our Win32 subset.
#include <windows.h>

#include "CCloseSignalWatcher.h"
#include "CDisplay.h"
#include "CHandleTable.h"
#include "DefaultLook.h"
#include "CProcessBus.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "WindowAccess.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

using KesWin32::CProcessBus;
using KesWin32::CThreadQueue;
using KesWin32::CWin32Window;
using KesWin32::CWindowTable;

// Finds windows, posts and sends messages to them, and runs the loop that takes and dispatches
// them. The target decides the route: a window of another process is reached over the process bus,
// a local one through the queue of its thread, and a send within the owning thread is a plain
// call. GetMessageW and PeekMessageW take from the calling thread's queue; DispatchMessageW hands
// the message to the window's procedure, which can fall back on DefWindowProcW. PostFromProcess
// and SendFromProcess deliver with an origin added. Titles are read and written here under the
// window table's lock.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    // Holds the class name when the caller passed an atom. className is then pointed into this
    // string, so it must outlive the block below and last until Find has run.
    std::wstring name;
    if (className != nullptr && IS_INTRESOURCE(className)) {
        KesWin32::WindowClass wndClass;
        if (!Table().FindClass(className, &wndClass)) {
            return nullptr;
        }
        name = wndClass.name;
        className = name.c_str();
    }
    HWND found = Table().Find(className, windowName);
    if (found == nullptr) {
        SetLastError(ERROR_NOT_FOUND);
    }
    return found;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
    if (callback == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const auto& window : Table().TopLevel()) {
        // A callback may destroy windows that come later in the list, so each handle is checked
        // again just before its turn.
        if (IsWindow(window->handle) && !callback(window->handle, param)) {
            return TRUE;
        }
    }
    // Then the top-level windows of the other processes on the bus, each
    // process asked once: their titles and classes as listed are what the
    // callbacks read.
    CProcessBus::CListing listing;
    for (HWND remote : CProcessBus::Instance().EnumRemote(&listing.Windows())) {
        if (!callback(remote, param)) {
            break;
        }
    }
    return TRUE;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_PAINT:
            // Shown on the display: the dialog face and the child controls.
            KesWin32::PaintDefaultLook(handle);
            return 0;
        case WM_CLOSE:
            DestroyWindow(handle);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are not part of the command: 0xF032 is masked
            // to 0xF030, SC_MAXIMIZE. Without the mask such a value would match no case.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    ShowWindow(handle, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(handle, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(handle, SW_RESTORE);
                    break;
                case SC_CLOSE:
                    // Posted, not sent: the close comes back through the message loop, so the
                    // window's own procedure sees WM_CLOSE and may refuse it before the default
                    // case destroys the window.
                    PostMessageW(handle, WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SETTEXT: {
            auto window = Table().Get(handle);
            if (!window) {
                return FALSE;
            }
            const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
            {
                // The lock covers just the title change. It is released at the end of this block,
                // before the display is told to follow the window.
                std::lock_guard<std::mutex> guard(Table().Lock());
                window->title = text != nullptr ? text : L"";
            }
            KesWin32::CDisplay::Instance().Follow(handle);
            return TRUE;
        }
        case WM_GETTEXT: {
            auto window = Table().Get(handle);
            if (!window) {
                return 0;
            }
            std::lock_guard<std::mutex> guard(Table().Lock());
            // wParam is the size of the caller's buffer and lParam its address. The lock stays
            // held during the copy, so a WM_SETTEXT on another thread cannot change the title
            // halfway through.
            return static_cast<LRESULT>(
                KesWin32::CopyToBuffer(window->title, reinterpret_cast<wchar_t*>(lParam), wParam));
        }
        case WM_GETTEXTLENGTH:
            return GetWindowTextLengthW(handle);
        default:
            return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(window, message, wParam, lParam)
                           : DefWindowProcW(window, message, wParam, lParam);
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR) {
    // Nothing is drawn; a cursor only has to be a non-null handle.
    static int arrow;
    return reinterpret_cast<HCURSOR>(&arrow);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // With no window the message goes to the calling thread's own queue. DispatchMessageW does
    // nothing with such a message unless it is a timer with a procedure, so the loop has to handle
    // it itself.
    if (window == nullptr) {
        return CThreadQueue::Current()->Post(nullptr, message, wParam, lParam) ? TRUE : FALSE;
    }
    if (window == reinterpret_cast<HWND>(0xffff)) {  // HWND_BROADCAST
        // A broadcast counts as posted even if a single queue refuses it; the results of the posts
        // are not looked at.
        for (const auto& top : Table().TopLevel()) {
            top->queue->Post(top->handle, message, wParam, lParam);
        }
        return TRUE;
    }
    if (IsRemote(window)) {
        return CProcessBus::Instance().Post(window, message, wParam, lParam);
    }
    auto target = Table().Get(window);
    // A handle that is not in the table and a queue that refuses the post are reported with the
    // same error.
    if (!target || !target->queue->Post(window, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = CThreadQueue::Find(threadId);
    if (!queue || !queue->Post(nullptr, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

// Returns the receiver's answer, or 0 when there is no live window. A caller cannot tell that 0
// from a real answer of 0; SendMessageTimeoutW keeps the two apart.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRemote(handle)) {
        LRESULT result = 0;
        CProcessBus::Instance().Send(handle, message, wParam, lParam, INFINITE, &result);
        return result;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    // The owning thread calls the procedure directly. If it queued the send and waited, it would
    // wait for an answer that only it could give.
    if (OwnedByCaller(*window)) {
        return KesWin32::CallWindow(handle, message, wParam, lParam);
    }
    LRESULT result = 0;
    window->queue->SendFromOtherThread(CThreadQueue::Current(), handle, message, wParam, lParam, INFINITE,
                                       &result);
    return result;
}

// Returns 1 when the message was answered and puts the answer in result, which may be null. On
// failure it returns 0 and leaves result untouched. The flags argument is ignored.
LRESULT SendMessageTimeoutW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result) {
    if (IsRemote(handle)) {
        LRESULT answer = 0;
        if (!CProcessBus::Instance().Send(handle, message, wParam, lParam, timeout, &answer)) {
            return 0;
        }
        if (result != nullptr) {
            *result = static_cast<DWORD_PTR>(answer);
        }
        return 1;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    LRESULT answer = 0;
    // The timeout has no effect on this path: a call within the owning thread runs until the
    // procedure returns.
    if (OwnedByCaller(*window)) {
        answer = KesWin32::CallWindow(handle, message, wParam, lParam);
    } else if (!window->queue->SendFromOtherThread(CThreadQueue::Current(), handle, message, wParam, lParam,
                                                   timeout, &answer)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result != nullptr) {
        *result = static_cast<DWORD_PTR>(answer);
    }
    return 1;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    static std::mutex lock;
    // Allocated once and never freed, so the map is still there for code that runs while static
    // objects are being destroyed.
    static std::map<std::wstring, UINT>* messages = new std::map<std::wstring, UINT>();
    if (name == nullptr || *name == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> guard(lock);
    // Names are compared without regard to ASCII case, so "Refresh" and "REFRESH" get the same
    // number.
    std::wstring key = KesWin32::ToLowerAscii(name);
    auto it = messages->find(key);
    if (it != messages->end()) {
        return it->second;
    }
    // Numbers follow the order of registration: the first name gets 0xC000, the third different
    // one 0xC002. Entries are never removed, so the map's size is always the next free offset. It
    // must be read before the new key is inserted.
    UINT number = 0xC000 + static_cast<UINT>(messages->size());
    (*messages)[key] = number;
    return number;
}

void PostQuitMessage(int exitCode) {
    CThreadQueue::Current()->PostQuit(exitCode);
}

// Waits without limit and removes the message. The result has three values: TRUE for a message,
// FALSE for WM_QUIT and -1 for bad arguments, so a loop that tests only for non-zero keeps running
// on an error.
BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    // The handle -1 passes the window check because it is a filter value, not a window: it asks
    // for messages posted to the thread itself.
    if (msg == nullptr || (window != nullptr && window != reinterpret_cast<HWND>(-1) && !IsWindow(window))) {
        SetLastError(msg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    CThreadQueue::Current()->Take(msg, window, filterMin, filterMax, true, INFINITE);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    MSG local;
    // A wait of 0 makes this return at once. With a null msg the message is taken into a local, so
    // PM_REMOVE then drops it unseen.
    bool found = CThreadQueue::Current()->Take(msg != nullptr ? msg : &local, window, filterMin, filterMax,
                                               (removeFlags & PM_REMOVE) != 0, 0);
    return found ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}  // no keyboard here

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    // A timer with a procedure is called here and its window's procedure never sees it. This comes
    // before the test for a null window, because a timer need not belong to one. HoverTimerProc of
    // the mouse tracking is reached this way.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (msg->hwnd == nullptr) {
        return 0;
    }
    auto window = Table().Get(msg->hwnd);
    if (!window) {
        // Taken from the queue, but its window went away before dispatch.
        KesWin32::DiscardMessage(*msg);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window's procedure runs on the thread that owns it, so a message for another thread's
    // window is refused rather than dispatched here.
    if (!OwnedByCaller(*window)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Lives until the function returns, so it spans the whole call of the window's procedure
    // below.
    KesWin32::CCloseSignalWatcher::CCloseDispatch close(msg->hwnd, msg->message);
    return KesWin32::CallFoundWindow(*window, msg->message, msg->wParam, msg->lParam, msg->lPrivate);
}

DWORD KesGetMessageSenderProcess() {
    return KesWin32::CurrentMessageOrigin();
}

// An origin of 0 stands for a message that did not come from another process.
BOOL KesIsMessageFromOtherProcess() {
    return KesWin32::CurrentMessageOrigin() != 0 ? TRUE : FALSE;
}

namespace KesWin32 {

// The local branch of PostMessageW with the origin added. The handle is looked up in this
// process's table only and is never passed on to the bus.
BOOL PostFromProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD origin) {
    auto target = Table().Get(window);
    if (!target || !target->queue->Post(window, message, wParam, lParam, origin)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Takes the same two local routes as SendMessageW, and both carry the origin to the receiver. The
// wait for another thread has no time limit.
LRESULT SendFromProcess(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, DWORD origin) {
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    if (OwnedByCaller(*window)) {
        return CallWindow(handle, message, wParam, lParam, origin);
    }
    LRESULT result = 0;
    window->queue->SendFromOtherThread(CThreadQueue::Current(), handle, message, wParam, lParam, INFINITE,
                                       &result, origin);
    return result;
}

}  // namespace KesWin32

BOOL WaitMessage() {
    MSG msg;
    // The message is looked at but not removed, so the GetMessageW or PeekMessageW that follows
    // still finds it.
    CThreadQueue::Current()->Take(&msg, nullptr, 0, 0, false, INFINITE);
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD) {
    std::shared_ptr<CThreadQueue> queue = CThreadQueue::Current();
    if (count == 0) {
        MSG msg;
        // With no objects, the message input itself has index 0, hence WAIT_OBJECT_0. The message
        // stays in the queue.
        return queue->Take(&msg, nullptr, 0, 0, false, milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    if (count > MAXIMUM_WAIT_OBJECTS || handles == nullptr || waitAll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The thread sleeps in its queue, where sends wake it; a signalled
    // object counts a kick and wakes it there too. A kick counted after
    // the look at the objects ends the sleep that follows it. The waker runs
    // only under the table's lock and is gone before this returns.
    std::atomic<uint64_t> kicks{0};
    KesWin32::CHandleTable& table = KesWin32::CHandleTable::Instance();
    // Registered before the first look at the objects, so that a signal after that look is already
    // counted.
    const uint64_t token = table.AddWaker([&queue, &kicks] {
        kicks.fetch_add(1);
        queue->Wake();
    });
    const bool infinite = milliseconds == INFINITE;
    // A fixed end time keeps repeated wake-ups from stretching the wait. Started at 1000 with 250
    // ms, the deadline is 1250; after a kick at 1100 only 150 ms are left.
    const uint64_t deadline = KesClock::NowMs() + (infinite ? 0 : milliseconds);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        // Must be read before the objects are polled. If seen is 3 and a kick comes between the
        // poll and the sleep, the count is 4 and the sleep ends at once. Read after the poll, seen
        // would be 4 and that signal would be slept through.
        const uint64_t seen = kicks.load();
        // Only polls, with a wait of 0. A signalled object and a failed wait both leave the loop
        // with their own result.
        result = WaitForMultipleObjects(count, handles, FALSE, 0);
        if (result != WAIT_TIMEOUT) {
            break;
        }
        DWORD left = INFINITE;
        if (!infinite) {
            const uint64_t now = KesClock::NowMs();
            // Tested before the subtraction, which is unsigned and would wrap round past the
            // deadline. With a timeout of 0 the objects are polled once and the loop ends here
            // with WAIT_TIMEOUT.
            if (now >= deadline) {
                break;
            }
            left = static_cast<DWORD>(deadline - now);
        }
        queue->WaitHandlingSends([&] { return kicks.load() != seen; }, left);
    }
    // The waker refers to queue and kicks on this stack frame, so every way out of the loop has to
    // pass here.
    table.RemoveWaker(token);
    return result;
}
