// Lists of values: the argument lists of process messages.
#pragma once

#include <vector>

#include "cef_base.h"

// Zero is VTYPE_INVALID, while an element that holds nothing is VTYPE_NULL, so the two stay
// distinct.
typedef enum {
    VTYPE_INVALID = 0,
    VTYPE_NULL,
    VTYPE_BOOL,
    VTYPE_INT,
    VTYPE_DOUBLE,
    VTYPE_STRING
} cef_value_type_t;

class CefListValue : public CefBaseRefCounted {
public:
    static CefRefPtr<CefListValue> Create();

    size_t GetSize() const { return m_items.size(); }
    bool SetSize(size_t size);
    bool Clear();
    cef_value_type_t GetType(size_t index) const;
    bool GetBool(size_t index) const;
    int GetInt(size_t index) const;
    double GetDouble(size_t index) const;
    // A missing or non-text element reads as an empty text.
    CefString GetString(size_t index) const;
    bool SetNull(size_t index);
    bool SetBool(size_t index, bool value);
    bool SetInt(size_t index, int value);
    bool SetDouble(size_t index, double value);
    bool SetString(size_t index, const CefString& value);
    CefRefPtr<CefListValue> Copy() const;

private:
    // Each kind has a member of its own instead of sharing a union, because the std::string needs
    // real construction and destruction. A default Item is already a valid null element.
    struct Item {
        cef_value_type_t type = VTYPE_NULL;
        bool b = false;
        int i = 0;
        double d = 0;
        std::string s;
    };
    bool _Put(size_t index, Item item);
    // Elements are held by value, text included; valid indexes run from 0 to GetSize() - 1.
    std::vector<Item> m_items;
    IMPLEMENT_REFCOUNTING(CefListValue);
};
