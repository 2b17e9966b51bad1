// The library's lock (recursive).
#pragma once

#include <windows.h>

namespace SOUI {

class SCriticalSection {
public:
    SCriticalSection() { InitializeCriticalSection(&m_cs); }
    ~SCriticalSection() { DeleteCriticalSection(&m_cs); }
    // Windows forbids copying or moving an initialized CRITICAL_SECTION.
    SCriticalSection(const SCriticalSection&) = delete;
    SCriticalSection& operator=(const SCriticalSection&) = delete;

    // The owning thread may enter again without blocking; two Enter calls need two Leave calls.
    void Enter() { EnterCriticalSection(&m_cs); }
    void Leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

}  // namespace SOUI
