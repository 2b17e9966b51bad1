/*
 * Records which window classes and message ranges stay within this process, and answers whether a
 * class or message is one of them. The Kes functions add entries and the IsInProcess functions
 * scan them, all on one registry under its mutex; entries are never removed.
 * CWindowTable::FindLocal uses the class test to hide such windows from look-ups made for other
 * processes.
 */
#include "InProcessOnly.h"

#include "KesWideText.h"

#include <mutex>
#include <utility>
#include <vector>

namespace KesWin32 {

namespace {

struct InProcessRegistry {
    std::mutex lock;
    std::vector<std::wstring> classes;  // lower case
    std::vector<std::pair<UINT, UINT>> messages;
};

InProcessRegistry& InProcessRegistryOfProcess() {
    static InProcessRegistry* registry = new InProcessRegistry();  // used until the process ends
    return *registry;
}

}  // namespace

bool IsInProcessClass(const std::wstring& className) {
    std::wstring lower = ToLowerAscii(className);
    InProcessRegistry& registry = InProcessRegistryOfProcess();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const std::wstring& name : registry.classes) {
        if (name == lower) {
            return true;
        }
    }
    return false;
}

bool IsInProcessMessage(UINT message) {
    InProcessRegistry& registry = InProcessRegistryOfProcess();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& range : registry.messages) {
        // Both ends count: a range registered as 100 to 110 holds 110 but not 111. Ranges may
        // overlap; the first hit decides.
        if (message >= range.first && message <= range.second) {
            return true;
        }
    }
    return false;
}

}  // namespace KesWin32

BOOL KesRegisterInProcessClass(LPCWSTR className) {
    if (className == nullptr || className[0] == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // This check runs before the guard below because IsInProcessClass locks the same non-recursive
    // mutex.
    if (KesWin32::IsInProcessClass(className)) {
        return TRUE;
    }
    auto& registry = KesWin32::InProcessRegistryOfProcess();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.classes.push_back(KesWin32::ToLowerAscii(className));
    return TRUE;
}

BOOL KesRegisterInProcessMessages(UINT messageFirst, UINT messageLast) {
    if (messageFirst > messageLast) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& registry = KesWin32::InProcessRegistryOfProcess();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& range : registry.messages) {
        // Only an identical pair is skipped; 100 to 105 is stored beside 100 to 110.
        if (range.first == messageFirst && range.second == messageLast) {
            return TRUE;
        }
    }
    registry.messages.emplace_back(messageFirst, messageLast);
    return TRUE;
}
