// Runs work on the user-interface thread for other threads. Made on the UI
// thread (one per process); from that thread the work runs at once, from
// others it is handed over through a hidden window of the UI thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <windows.h>

#include "SEventSet.h"

namespace SOUI {

class SNotifyCenter {
public:
    SNotifyCenter();
    ~SNotifyCenter();
    SNotifyCenter(const SNotifyCenter&) = delete;
    SNotifyCenter& operator=(const SNotifyCenter&) = delete;

    static SNotifyCenter* getSingletonPtr();

    // Runs fn on the UI thread and returns when it has run (or when the UI
    // thread can no longer run it). FALSE when it did not run.
    BOOL RunOnUISync(const std::function<void()>& fn);
    // Queues fn for the UI thread and returns at once. FALSE when it could not
    // be queued (fn is dropped).
    BOOL RunOnUIAsync(std::function<void()> fn);
    BOOL IsUIThread() const;
    HWND GetNotifyHwnd() const { return m_hWnd; }

    // ---- the centre's event set (UI thread). Subscriptions are kept per
    // owner, so that each subscriber removes only its own.
    void addEvent(int id, const wchar_t* name);
    void removeEvent(int id);
    bool isEventPresent(int id) const;
    bool subscribeEvent(int id, const SlotFunctor& slot, const void* owner);
    bool unsubscribeEvent(int id, const void* owner);
    // Delivers the event to the subscribers of its id, on the UI thread.
    void FireEventSync(EventArgs& evt);
    // Queues the event for the UI thread (through RunOnUIAsync); the centre
    // keeps it until it has been delivered. FALSE when it could not be queued.
    BOOL FireEventAsync(std::shared_ptr<EventArgs> evt);

private:
    static LRESULT CALLBACK _WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static void _DiscardTask(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    DWORD m_dwUIThreadId = 0;
    struct SEventEntry {
        SStringW name;
        std::vector<std::pair<const void*, SlotFunctor>> slots;
    };
    std::map<int, SEventEntry> m_events;
};

}  // namespace SOUI
