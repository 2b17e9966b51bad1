// Holds an SCriticalSection for the life of a scope.
#pragma once

#include "SCriticalSection.h"

namespace SOUI {

class SAutoLock {
public:
    explicit SAutoLock(SCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~SAutoLock() { m_cs.Leave(); }
    SAutoLock(const SAutoLock&) = delete;
    SAutoLock& operator=(const SAutoLock&) = delete;

private:
    SCriticalSection& m_cs;
};

}  // namespace SOUI
