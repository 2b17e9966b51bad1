/*
 * Holds a progress value that is clamped to its range whenever either one is set.
 */
#include "SProgress.h"

#include <algorithm>

namespace SOUI {

BOOL SProgress::SetValue(int nValue) {
    m_nValue = std::min(std::max(nValue, m_nMin), m_nMax);
    return TRUE;
}

// Reversed bounds are swapped, so (100, 0) becomes 0 to 100. The value is then clamped again: 80
// in a new range of 0 to 50 becomes 50.
void SProgress::SetRange(int nMin, int nMax) {
    if (nMax < nMin) {
        std::swap(nMin, nMax);
    }
    m_nMin = nMin;
    m_nMax = nMax;
    SetValue(m_nValue);
}

void SProgress::GetRange(int* pMin, int* pMax) const {
    if (pMin) {
        *pMin = m_nMin;
    }
    if (pMax) {
        *pMax = m_nMax;
    }
}

// Attributes act in the order they come, so a value is clamped to the range known by then.
BOOL SProgress::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    long long v = 0;
    if ((name == L"min" || name == L"max" || name == L"value") && ParseAttrInteger(value, &v)) {
        if (name == L"min") {
            SetRange(static_cast<int>(v), m_nMax);
        } else if (name == L"max") {
            SetRange(m_nMin, static_cast<int>(v));
        } else {
            SetValue(static_cast<int>(v));
        }
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

}  // namespace SOUI
