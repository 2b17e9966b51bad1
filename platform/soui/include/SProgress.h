// A progress bar: a value within a range.
#pragma once

#include "SWindow.h"

namespace SOUI {

class SProgress : public SWindow {
    SOUI_CLASS_NAME(SProgress, SWindow, L"progress")
public:
    // The value is kept within the range.
    BOOL SetValue(int nValue);
    int GetValue() const { return m_nValue; }
    void SetRange(int nMin, int nMax);
    void GetRange(int* pMin, int* pMax) const;
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;

private:
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
};

}  // namespace SOUI
