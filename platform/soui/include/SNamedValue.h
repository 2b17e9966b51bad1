// Named values of the UI library: the table that gives every named control
// of the layouts its id.
#pragma once

#include <vector>

#include <windows.h>

#include "SStringW.h"

namespace SOUI {

#define MAX_NAME 52

template <class T>
struct TNAMEDVALUE {
    wchar_t strName[MAX_NAME];  // at most 51 characters and the NUL
    T value;
};

typedef TNAMEDVALUE<int> SNamedID_Value;

// Lookup over a copied table; binary search when the table is sorted by
// ordinal (wcscmp) order, a linear scan otherwise.
class SNamedID {
public:
    void Init(const SNamedID_Value* pValues, int nCount, BOOL bSorted);
    // The value of a name, or 0 when it has none.
    int Find(const wchar_t* name) const;
    int Count() const { return static_cast<int>(m_values.size()); }

private:
    std::vector<SNamedID_Value> m_values;
    bool m_sorted = false;
};

}  // namespace SOUI
