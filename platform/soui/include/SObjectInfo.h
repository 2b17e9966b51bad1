// Key of the object factory: a class name and its kind (window, skin, ...).
#pragma once

#include "SStringW.h"

namespace SOUI {

class SObjectInfo {
public:
    SObjectInfo() = default;
    SObjectInfo(const wchar_t* n, int t) : name(n ? n : L""), type(t) {}
    bool operator<(const SObjectInfo& o) const { return type != o.type ? type < o.type : name < o.name; }
    bool operator==(const SObjectInfo& o) const { return type == o.type && name == o.name; }
    SStringW name;
    int type = 0;
};

}  // namespace SOUI
