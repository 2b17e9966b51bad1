// Base of everything that layouts create by name (windows, skins): its class
// name and kind, and attributes.
#pragma once

#include <pugixml.hpp>

#include "SStringW.h"
#include "SouiDefs.h"

namespace SOUI {

class SObject {
public:
    SObject() = default;
    virtual ~SObject() = default;
    SObject(const SObject&) = delete;
    SObject& operator=(const SObject&) = delete;

    static const wchar_t* GetClassName() { return L"object"; }
    static const wchar_t* BaseClassName() { return nullptr; }
    static int GetClassType() { return Undef; }
    virtual const wchar_t* GetObjectClass() const { return GetClassName(); }
    virtual int GetObjectType() const { return GetClassType(); }
    virtual BOOL IsClass(const wchar_t* name) const { return name && wcscmp(name, GetClassName()) == 0; }

    // TRUE when the object took the attribute. bLoading is set while a layout
    // is being read (no relayout or redraw then).
    virtual BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE);
    // Sets every attribute of the element, in document order.
    virtual BOOL InitFromXml(pugi::xml_node xmlNode);

    int GetID() const { return m_nID; }
    void SetID(int id) { m_nID = id; }
    const wchar_t* GetName() const { return m_strName.c_str(); }
    void SetName(const wchar_t* name) { m_strName = name; }

protected:
    int m_nID = 0;
    SStringW m_strName;
};

// The object as class T when it is one (by class name and C++ type), else null.
template <class T>
T* sobj_cast(SObject* obj) {
    if (!obj || !obj->IsClass(T::GetClassName())) {
        return nullptr;
    }
    return dynamic_cast<T*>(obj);
}

template <class T>
const T* sobj_cast(const SObject* obj) {
    if (!obj || !obj->IsClass(T::GetClassName())) {
        return nullptr;
    }
    return dynamic_cast<const T*>(obj);
}

// Number of an attribute value: decimal, or hexadecimal with "0x" (also the
// "0x0x..." that "0x%p" gives on this platform, and "(nil)" for null).
bool ParseAttrInteger(const SStringW& value, long long* out);

}  // namespace SOUI
