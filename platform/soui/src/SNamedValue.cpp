/*
 * Finds an integer by name in a table of entries copied from the caller.
 */
#include "SNamedValue.h"

#include <algorithm>
#include <cwchar>

namespace SOUI {

// Pass bSorted only for a table in wcscmp order, where "Z" comes before "a"; the binary search in
// Find relies on it.
void SNamedID::Init(const SNamedID_Value* pValues, int nCount, BOOL bSorted) {
    m_values.clear();
    if (pValues && nCount > 0) {
        m_values.assign(pValues, pValues + nCount);
    }
    m_sorted = bSorted != FALSE;
}

// An entry with the value 0 looks the same as a missing name.
int SNamedID::Find(const wchar_t* name) const {
    if (!name) {
        return 0;
    }
    if (m_sorted) {
        auto it = std::lower_bound(
            m_values.begin(), m_values.end(), name,
            [](const SNamedID_Value& v, const wchar_t* n) { return wcscmp(v.strName, n) < 0; });
        return (it != m_values.end() && wcscmp(it->strName, name) == 0) ? it->value : 0;
    }
    for (const auto& v : m_values) {
        if (wcscmp(v.strName, name) == 0) {
            return v.value;
        }
    }
    return 0;
}

}  // namespace SOUI
