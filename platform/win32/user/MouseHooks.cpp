// Thread mouse hooks, the cursor position and AnimateWindow.
#include "MouseHooks.h"
#include "MouseTrackingControl.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Keeps the mouse hooks of all threads in one list and runs those of the calling thread when a
// mouse message is handed out. RunMouseHooks calls only the newest hook; each hook reaches the
// next older one through CallNextHookEx. AnimateWindow shows or hides a window at once and records
// the call for LastAnimation. One lock guards both the hook list and the animation records, and it
// is never held while a hook runs.
struct HookEntry {
    DWORD thread;
    HOOKPROC proc;
};

std::mutex g_hookLock;
// Newest first: the hook installed last is called first.
std::vector<std::shared_ptr<HookEntry>> g_hooks;

struct Animation {
    DWORD time = 0;
    DWORD flags = 0;
    int count = 0;
};
std::map<HWND, Animation> g_animations;

// The entry's address serves as the hook handle. Handles are only compared with it, so a stale one
// is simply not found.
HHOOK ToHandle(const HookEntry* entry) {
    return reinterpret_cast<HHOOK>(const_cast<HookEntry*>(entry));
}

// The hooks of a thread, in calling order, held alive while they run.
std::vector<std::shared_ptr<HookEntry>> ThreadChain(DWORD thread) {
    // The copy lets hooks run after the lock is released. A hook can then install or remove hooks
    // without blocking on this lock, and an entry removed meanwhile lives on until the chain is
    // dropped.
    std::lock_guard<std::mutex> guard(g_hookLock);
    std::vector<std::shared_ptr<HookEntry>> chain;
    for (const auto& hook : g_hooks) {
        if (hook->thread == thread) {
            chain.push_back(hook);
        }
    }
    return chain;
}

}  // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (idHook != WH_MOUSE || proc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto entry = std::make_shared<HookEntry>();
    // Thread id 0 means the calling thread here, not all threads.
    entry->thread = threadId != 0 ? threadId : GetCurrentThreadId();
    entry->proc = proc;
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hooks.insert(g_hooks.begin(), entry);
    return ToHandle(entry.get());
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [hook](const std::shared_ptr<HookEntry>& entry) {
        return ToHandle(entry.get()) == hook;
    });
    if (it == g_hooks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    // The chain is built afresh on each call. With A, B and C installed in that order it is C, B,
    // A: from B the call goes on to A, and from A the result is 0. A hook that removed itself
    // first is no longer found and also gets 0.
    auto chain = ThreadChain(GetCurrentThreadId());
    for (size_t i = 0; i < chain.size(); ++i) {
        if (ToHandle(chain[i].get()) == hook) {
            return i + 1 < chain.size() ? chain[i + 1]->proc(code, wParam, lParam) : 0;
        }
    }
    return 0;
}

BOOL AnimateWindow(HWND window, DWORD time, DWORD flags) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool hide = (flags & AW_HIDE) != 0;
    {
        // Recorded before the visibility test, so calls that change nothing are counted too.
        std::lock_guard<std::mutex> guard(g_hookLock);
        Animation& record = g_animations[window];
        record.time = time;
        record.flags = flags;
        ++record.count;
    }
    // True when the window is already in the wanted state: visible and to be shown, or hidden and
    // to be hidden.
    if ((IsWindowVisible(window) != FALSE) != hide) {
        return FALSE;
    }
    ShowWindow(window, hide ? SW_HIDE : ((flags & AW_ACTIVATE) != 0 ? SW_SHOW : SW_SHOWNA));
    return TRUE;
}

namespace KesWin32 {

void RunMouseHooks(const MSG& msg, bool removed) {
    if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || msg.hwnd == nullptr) {
        return;
    }
    // The halves of lParam are signed: 0xFFFB is -5, left of or above the client area. Without the
    // cast to short it would become 65531.
    POINT point{static_cast<LONG>(static_cast<short>(LOWORD(msg.lParam))),
                static_cast<LONG>(static_cast<short>(HIWORD(msg.lParam)))};
    // A wheel message already carries screen coordinates; the others are relative to the window.
    if (msg.message != WM_MOUSEWHEEL && !ClientToScreen(msg.hwnd, &point)) {
        return;
    }
    // The message moved the cursor there; no further move is sent for it.
    MoveCursorQuietly(point);
    auto chain = ThreadChain(GetCurrentThreadId());
    if (chain.empty()) {
        return;
    }
    MOUSEHOOKSTRUCT info{point, msg.hwnd, 1 /* HTCLIENT */, 0};
    chain.front()->proc(removed ? HC_ACTION : HC_NOREMOVE, msg.message, reinterpret_cast<LPARAM>(&info));
}

// Each output may be null. When it returns false, none of them is written.
bool LastAnimation(HWND window, DWORD* time, DWORD* flags, int* count) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    auto it = g_animations.find(window);
    if (it == g_animations.end()) {
        return false;
    }
    if (time != nullptr)
        *time = it->second.time;
    if (flags != nullptr)
        *flags = it->second.flags;
    if (count != nullptr)
        *count = it->second.count;
    return true;
}

}  // namespace KesWin32
