/*
 * Feeds an XML node's attributes one at a time to SetAttribute and parses integers for it.
 */
#include "SObject.h"

#include <cerrno>
#include <cstdlib>
#include <cwctype>

namespace SOUI {

// TRUE means the name is known, even if an id does not parse; the old id then stays.
BOOL SObject::SetAttribute(const SStringW& name, const SStringW& value, BOOL /*bLoading*/) {
    if (name == L"name") {
        m_strName = value;
        return TRUE;
    }
    if (name == L"id") {
        long long v = 0;
        if (ParseAttrInteger(value, &v)) {
            m_nID = static_cast<int>(v);
        }
        return TRUE;
    }
    return FALSE;
}

BOOL SObject::InitFromXml(pugi::xml_node xmlNode) {
    if (!xmlNode) {
        return FALSE;
    }
    for (pugi::xml_attribute attr = xmlNode.first_attribute(); attr; attr = attr.next_attribute()) {
        SetAttribute(S_CA2W(attr.name()), S_CA2W(attr.value()), TRUE);
    }
    return TRUE;
}

// " 0x1F " gives 31 and "-12" gives -12; "12px" fails and leaves *out alone. Without a prefix the
// base is 10, so "010" is 10, not 8.
bool ParseAttrInteger(const SStringW& value, long long* out) {
    SStringW v(value);
    v.Trim();
    bool negative = false;
    size_t pos = 0;
    if (pos < v.size() && (v[pos] == L'-' || v[pos] == L'+')) {
        negative = v[pos] == L'-';
        ++pos;
    }
    int base = 10;
    // A loop, because "0x%p" can print the prefix twice: "0x0x1f" is read as 0x1f.
    while (pos + 1 < v.size() && v[pos] == L'0' && (v[pos + 1] == L'x' || v[pos + 1] == L'X')) {
        base = 16;
        pos += 2;
    }
    if (base == 16 && v.compare(pos, SStringW::npos, L"(nil)") == 0) {
        *out = 0;  // how this platform prints a null pointer with "0x%p"
        return true;
    }
    if (pos >= v.size()) {
        return false;
    }
    const wchar_t* begin = v.c_str() + pos;
    wchar_t* end = nullptr;
    errno = 0;
    // Read as unsigned so that all 64 bits of a pointer fit; 0xFFFFFFFFFFFFFFFF comes out as -1.
    unsigned long long n = wcstoull(begin, &end, base);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    while (*end && iswspace(static_cast<wint_t>(*end))) {
        ++end;
    }
    if (*end) {
        return false;
    }
    *out = negative ? -static_cast<long long>(n) : static_cast<long long>(n);
    return true;
}

}  // namespace SOUI
