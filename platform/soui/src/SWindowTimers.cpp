/*
 * Keeps two maps that mirror each other, window and id to system timer and back, so a tick that
 * carries only a system id finds its window. SWindow's SetTimer and KillTimer come in through Set
 * and Kill, and ticks go out through _OnTimer as WM_TIMER. One lock guards both maps and the
 * observer.
 */
#include "SWindowTimers.h"

#include <map>
#include <mutex>

#include "SWindow.h"

namespace SOUI {

namespace {

struct Key {
    SWindow* wnd;
    char id;
    // Sorting by window first keeps one window's timers side by side, which the walk in KillAll
    // needs.
    bool operator<(const Key& o) const { return wnd != o.wnd ? wnd < o.wnd : id < o.id; }
};

std::mutex g_timersLock;
std::map<Key, UINT_PTR> g_byWindow;
std::map<UINT_PTR, Key> g_byTimer;
SWindowTimers::AliveObserver g_aliveObserver = nullptr;

}  // namespace

BOOL SWindowTimers::Set(SWindow* pWnd, char id, UINT uElapse) {
    std::lock_guard<std::mutex> lock(g_timersLock);
    auto it = g_byWindow.find({pWnd, id});
    // An id already in use is passed back so the system resets that timer; 0 asks for a new one.
    UINT_PTR sys =
        ::SetTimer(nullptr, it == g_byWindow.end() ? 0 : it->second, uElapse, &SWindowTimers::_OnTimer);
    if (sys == 0) {
        return FALSE;
    }
    if (it != g_byWindow.end() && it->second != sys) {
        g_byTimer.erase(it->second);
    }
    g_byWindow[{pWnd, id}] = sys;
    g_byTimer[sys] = {pWnd, id};
    _ReportAlive();
    return TRUE;
}

void SWindowTimers::Kill(SWindow* pWnd, char id) {
    std::lock_guard<std::mutex> lock(g_timersLock);
    auto it = g_byWindow.find({pWnd, id});
    if (it == g_byWindow.end()) {
        return;
    }
    ::KillTimer(nullptr, it->second);
    g_byTimer.erase(it->second);
    g_byWindow.erase(it);
    _ReportAlive();
}

void SWindowTimers::KillAll(SWindow* pWnd) {
    std::lock_guard<std::mutex> lock(g_timersLock);
    // -128 is the lowest signed char, so the walk starts at the window's first timer.
    for (auto it = g_byWindow.lower_bound({pWnd, -128}); it != g_byWindow.end() && it->first.wnd == pWnd;) {
        ::KillTimer(nullptr, it->second);
        g_byTimer.erase(it->second);
        it = g_byWindow.erase(it);
    }
    _ReportAlive();
}

void SWindowTimers::SetAliveObserver(AliveObserver observer) {
    std::lock_guard<std::mutex> lock(g_timersLock);
    g_aliveObserver = observer;
    _ReportAlive();
}

// Called with g_timersLock held.
void SWindowTimers::_ReportAlive() {
    if (g_aliveObserver != nullptr) {
        g_aliveObserver(static_cast<int>(g_byWindow.size()));
    }
}

void CALLBACK SWindowTimers::_OnTimer(HWND /*hWnd*/, UINT /*uMsg*/, UINT_PTR idEvent, DWORD /*dwTime*/) {
    SWindow* wnd = nullptr;
    char id = 0;
    {
        std::lock_guard<std::mutex> lock(g_timersLock);
        auto it = g_byTimer.find(idEvent);
        if (it == g_byTimer.end()) {
            return;  // killed after this tick was queued
        }
        wnd = it->second.wnd;
        id = it->second.id;
    }
    // Sent after the lock is released, since a handler that sets or kills a timer takes the same
    // non-recursive lock. The id goes through unsigned char, so -1 arrives as 255.
    wnd->SSendMessage(WM_TIMER, static_cast<WPARAM>(static_cast<unsigned char>(id)), 0);
}

BOOL SWindow::SetTimer(char id, UINT uElapse) {
    return SWindowTimers::Set(this, id, uElapse);
}

void SWindow::KillTimer(char id) {
    SWindowTimers::Kill(this, id);
}

}  // namespace SOUI
