// The callback that a recognition provider delivers its results to, shared
// by the speech and face providers. Deliveries run under the callback's lock,
// so replacing the callback waits for a delivery in progress and the old one
// is no longer in use afterwards. The lock is recursive: a callback may call
// back into the library while it is being told a result.
#pragma once

#include <mutex>

template <class ICallBack>
class CCallBackHolder {
public:
    // Replaces the callback. Waits for a delivery in progress, so that the old
    // callback is no longer in use when this returns.
    void SetCallBack(ICallBack* callback) {
        std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
        m_pCallBack = callback;
    }

    ICallBack* GetCallBack() const {
        std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
        return m_pCallBack;
    }

protected:
    CCallBackHolder() = default;
    ~CCallBackHolder() = default;

    // Calls `deliver` with the callback when one is set; drops the result
    // otherwise.
    template <class Deliver>
    void _Deliver(Deliver deliver) {
        std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
        if (m_pCallBack != nullptr) {
            deliver(m_pCallBack);
        }
    }

private:
    mutable std::recursive_mutex m_callBackLock;
    ICallBack* m_pCallBack = nullptr;
};
