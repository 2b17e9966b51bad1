// The shared reference-count implementation: starts at one reference (the
// creator's) and deletes the object when the last one goes.
#pragma once

#include <atomic>

#include "IObjRef.h"

namespace SOUI {

template <class T>
class TObjRefImpl : public T {
public:
    TObjRefImpl() : m_cRef(1) {}
    ~TObjRefImpl() override = default;

    long AddRef() override { return ++m_cRef; }
    long Release() override {
        long left = --m_cRef;
        if (left == 0) {
            OnFinalRelease();
        }
        return left;
    }
    void OnFinalRelease() override { delete this; }

    long GetRefCount() const { return m_cRef; }

protected:
    std::atomic<long> m_cRef;
};

}  // namespace SOUI
