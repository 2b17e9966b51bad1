/*
 * Keeps the process's window classes and windows in two maps behind one mutex and answers look-ups
 * by handle, parent, thread, or class and title. Add gives out the handle and marks the window
 * listed; Remove clears that mark, which lets Get answer from a small per-thread cache without the
 * mutex. The list queries return strong references copied under the mutex, so callers walk them
 * unlocked. Find asks the other processes through CProcessBus only when FindLocal finds nothing
 * here.
 */
#include "CWindowTable.h"

#include <windows.h>

#include "CProcessBus.h"
#include "InProcessOnly.h"
#include "KesWideText.h"

namespace KesWin32 {

namespace {

// Atoms are small integers passed in place of a class name pointer.
bool IsAtom(LPCWSTR nameOrAtom) {
    return IS_INTRESOURCE(nameOrAtom);
}

ATOM AtomOf(LPCWSTR nameOrAtom) {
    return static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
}

// A null pattern matches any value, so FindWindowW(nullptr, title) compares titles alone.
bool Matches(const std::wstring& value, LPCWSTR wanted) {
    return wanted == nullptr || EqualNoCase(value, wanted);
}

// The windows this thread looked up last. A thread posts to, takes and
// dispatches for the same few windows over and over; remembering them spares
// each message the table's lock, which every thread of the process shares.
// Handles are never reused, so a remembered handle names its window or none.
struct RecentWindow {
    uintptr_t handle = 0;
    std::weak_ptr<CWin32Window> window;
};
constexpr size_t kRecentWindows = 4;
thread_local RecentWindow t_recent[kRecentWindows];
thread_local size_t t_nextRecent = 0;

}  // namespace

CWindowTable& CWindowTable::Instance() {
    // Never destroyed: threads may still post while the process exits.
    static CWindowTable* table = new CWindowTable();
    return *table;
}

// The desktop has a fixed handle below the first one Add gives out (0x10010 against 0x10020), so
// no window can take it. It has no entry in m_windows, and Get does not find it.
CWindowTable::CWindowTable() : m_desktop(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010))) {}

ATOM CWindowTable::RegisterClass(const WindowClass& wndClass) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The lower-cased name is the key, so "Main" and "MAIN" are one class and the second
    // registration gets 0. Atoms count up from 0xC000: the first class gets 0xC000, the next
    // 0xC001.
    std::wstring key = ToLowerAscii(wndClass.name);
    if (key.empty() || m_classes.count(key) != 0) {
        return 0;
    }
    WindowClass stored = wndClass;
    stored.atom = m_nextAtom++;
    m_classes[key] = stored;
    return stored.atom;
}

bool CWindowTable::UnregisterClass(LPCWSTR nameOrAtom) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_classes.begin(); it != m_classes.end(); ++it) {
        bool hit = IsAtom(nameOrAtom) ? it->second.atom == AtomOf(nameOrAtom)
                                      : EqualNoCase(it->second.name, nameOrAtom);
        if (hit) {
            // Existing windows are left alone: CreateWindowExW copied the class name and procedure
            // into them.
            m_classes.erase(it);
            return true;
        }
    }
    return false;
}

bool CWindowTable::FindClass(LPCWSTR nameOrAtom, WindowClass* out) {
    if (nameOrAtom == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (IsAtom(nameOrAtom)) {
        for (const auto& entry : m_classes) {
            if (entry.second.atom == AtomOf(nameOrAtom)) {
                *out = entry.second;
                return true;
            }
        }
        return false;
    }
    auto it = m_classes.find(ToLowerAscii(nameOrAtom));
    if (it == m_classes.end()) {
        return false;
    }
    *out = it->second;
    return true;
}

HWND CWindowTable::Add(const std::shared_ptr<CWin32Window>& window) {
    std::lock_guard<std::mutex> guard(m_lock);
    uintptr_t value = m_nextHandle;
    // Handles go up by 2 (0x10020, 0x10022 and so on), so the map's order is the order of
    // creation, which the reverse walks in TopLevel and FindLocal rely on.
    m_nextHandle += 2;
    window->handle = reinterpret_cast<HWND>(value);
    window->listed.store(true, std::memory_order_release);
    m_windows[value] = window;
    return window->handle;
}

void CWindowTable::Remove(HWND handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_windows.find(reinterpret_cast<uintptr_t>(handle));
    if (it != m_windows.end()) {
        // Other threads may still hold this window in t_recent; the cleared flag makes their Get
        // drop it. The object itself lives on while someone holds a reference.
        it->second->listed.store(false, std::memory_order_release);
        m_windows.erase(it);
    }
}

std::shared_ptr<CWin32Window> CWindowTable::Get(HWND handle) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Zero must stop here: an unused cache slot has handle 0 and would match it.
    if (value == 0) {
        return nullptr;
    }
    for (RecentWindow& recent : t_recent) {
        if (recent.handle == value) {
            std::shared_ptr<CWin32Window> window = recent.window.lock();
            if (window && window->listed.load(std::memory_order_acquire)) {
                return window;
            }
            recent = RecentWindow();
            break;
        }
    }
    std::shared_ptr<CWin32Window> window;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_windows.find(value);
        if (it == m_windows.end()) {
            return nullptr;
        }
        window = it->second;
    }
    // Slots are refilled in turn, so the fifth window stored replaces the first. Only hits are
    // stored; a handle that is not found takes the mutex each time.
    RecentWindow& slot = t_recent[t_nextRecent++ % kRecentWindows];
    slot.handle = value;
    slot.window = window;
    return window;
}

std::vector<std::shared_ptr<CWin32Window>> CWindowTable::Dependents(HWND handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::shared_ptr<CWin32Window>> out;
    for (const auto& entry : m_windows) {
        if (entry.second->parent == handle) {
            out.push_back(entry.second);
        }
    }
    return out;
}

std::vector<std::shared_ptr<CWin32Window>> CWindowTable::OfThread(DWORD threadId) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::shared_ptr<CWin32Window>> out;
    for (const auto& entry : m_windows) {
        if (entry.second->ownerThread == threadId) {
            out.push_back(entry.second);
        }
    }
    return out;
}

std::vector<std::shared_ptr<CWin32Window>> CWindowTable::TopLevel() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::shared_ptr<CWin32Window>> out;
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if (!it->second->IsChild()) {
            out.push_back(it->second);
        }
    }
    return out;
}

HWND CWindowTable::Find(LPCWSTR className, LPCWSTR title) {
    HWND found = FindLocal(className, title);
    return found != nullptr ? found : CProcessBus::Instance().FindRemote(className, title);
}

HWND CWindowTable::FindLocal(LPCWSTR className, LPCWSTR title, bool exposedOnly) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        const CWin32Window& w = *it->second;
        // IsInProcessClass takes its registry's lock while m_lock is held, so code holding the
        // registry's lock must not call the table.
        if (!w.IsChild() && !w.destroying && Matches(w.className, className) && Matches(w.title, title) &&
            !(exposedOnly && IsInProcessClass(w.className))) {
            return w.handle;
        }
    }
    return nullptr;
}

}  // namespace KesWin32
