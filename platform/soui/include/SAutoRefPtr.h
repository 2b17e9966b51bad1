// Smart pointer over IObjRef objects: AddRef on copy, Release on drop.
#pragma once

#include <cstddef>

namespace SOUI {

// Each non-null p stands for one counted reference, which the destructor releases.
template <class T>
class SAutoRefPtr {
public:
    SAutoRefPtr() : p(nullptr) {}
    SAutoRefPtr(std::nullptr_t) : p(nullptr) {}
    // Pass addRef = false to take over a reference the caller already owns; the count then stays
    // as it is.
    SAutoRefPtr(T* lp, bool addRef = true) : p(lp) {
        if (p && addRef) {
            p->AddRef();
        }
    }
    SAutoRefPtr(const SAutoRefPtr& other) : p(other.p) {
        if (p) {
            p->AddRef();
        }
    }
    SAutoRefPtr(SAutoRefPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~SAutoRefPtr() {
        if (p) {
            p->Release();
        }
    }

    SAutoRefPtr& operator=(T* lp) {
        // AddRef comes before Release so that assigning the pointer already held is harmless: a
        // count of 1 goes to 2 and back to 1, where the reverse order would reach 0 first.
        if (lp) {
            lp->AddRef();
        }
        if (p) {
            p->Release();
        }
        p = lp;
        return *this;
    }
    SAutoRefPtr& operator=(const SAutoRefPtr& other) { return *this = other.p; }
    SAutoRefPtr& operator=(SAutoRefPtr&& other) noexcept {
        // Without this check a self-move would release the object and leave p null.
        if (this != &other) {
            if (p) {
                p->Release();
            }
            p = other.p;
            other.p = nullptr;
        }
        return *this;
    }

    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    operator T*() const { return p; }
    T** operator&() { return &p; }  // for creation calls that hand out a reference
    bool operator!() const { return p == nullptr; }

    // Takes over a reference without adding one.
    void Attach(T* lp) {
        if (p) {
            p->Release();
        }
        p = lp;
    }
    // The count is unchanged, so the caller now owes the Release.
    T* Detach() {
        T* q = p;
        p = nullptr;
        return q;
    }

    T* p;
};

}  // namespace SOUI
