// Timers, the loop step with a time-out, and closing on a signal.
#include <windows.h>

#include "CCloseSignalWatcher.h"
#include "CProcessBus.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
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

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window != nullptr) {
        auto target = LiveWindow(window);
        if (!target) {
            return 0;
        }
        target->queue->SetTimer(window, id, elapse, proc);
        return id != 0 ? id : 1;
    }
    // A thread timer: a new id unless the id names one of this thread's timers.
    static std::atomic<UINT_PTR> nextId{0x7FF0};
    auto queue = CThreadQueue::Current();
    if (id == 0 || !queue->HasThreadTimer(id)) {
        id = nextId++;
    }
    queue->SetTimer(nullptr, id, elapse, proc);
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    std::shared_ptr<CThreadQueue> queue;
    if (window != nullptr) {
        auto target = LiveWindow(window);
        if (!target) {
            return FALSE;
        }
        queue = target->queue;
    } else {
        queue = CThreadQueue::Current();
    }
    return queue->KillTimer(window, id) ? TRUE : FALSE;
}

KES_LOOP_STEP KesGetMessageTimeout(LPMSG msg, DWORD milliseconds) {
    if (!CThreadQueue::Current()->Take(msg, nullptr, 0, 0, true, milliseconds)) {
        return KES_LOOP_IDLE;
    }
    return msg->message == WM_QUIT ? KES_LOOP_QUIT : KES_LOOP_MESSAGE;
}

void KesSetDiscardProc(UINT messageFirst, UINT messageLast, KES_DISCARDPROC proc) {
    KesWin32::SetDiscardProc(messageFirst, messageLast, proc);
}

void KesInstallCloseOnSignal() {
    KesWin32::CCloseSignalWatcher::Install();
}

void KesSetCloseOnSignalWindow(HWND window) {
    KesWin32::CCloseSignalWatcher::SetMainWindow(window);
}

void KesAddInterruptAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KesWin32::CCloseSignalWatcher::AddAnswer(window, message, wParam, lParam);
}

void KesRemoveInterruptAnswer(HWND window) {
    KesWin32::CCloseSignalWatcher::RemoveAnswer(window);
}
