// Registered callbacks of the wrapper: one std::function per kind, read by
// the SDK's thread, written by whoever registers; and the per-call
// callbacks still waiting for their answer, freed at clean-up.
#pragma once

#include <functional>
#include <mutex>
#include <set>

namespace KesNimWrapper {

template <typename F>
class CCallbackSlot {
public:
    void Set(const F& callback) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_callback = callback;
    }
    F Get() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_callback;
    }

private:
    std::mutex m_lock;
    F m_callback;
};

// Per-call callbacks in flight. Each is taken out once, by its answer or by
// the clean-up.
class CPendingCalls {
public:
    static CPendingCalls& Instance() {
        static CPendingCalls* calls = new CPendingCalls();
        return *calls;
    }
    template <typename F>
    F* Add(const F& callback) {
        F* holder = new F(callback);
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.emplace(holder, [](void* p) { delete static_cast<F*>(p); });
        return holder;
    }
    // True when it was still pending (and is now the caller's to free).
    bool Take(const void* holder) {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
            if (it->first == holder) {
                m_calls.erase(it);
                return true;
            }
        }
        return false;
    }
    bool Has(const void* holder) {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& call : m_calls) {
            if (call.first == holder) {
                return true;
            }
        }
        return false;
    }
    void FreeAll() {
        std::set<std::pair<void*, void (*)(void*)>> calls;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            calls.swap(m_calls);
        }
        for (const auto& call : calls) {
            call.second(call.first);
        }
    }

private:
    std::mutex m_lock;
    std::set<std::pair<void*, void (*)(void*)>> m_calls;
};

}  // namespace KesNimWrapper
