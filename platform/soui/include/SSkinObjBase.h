// Base of skins (named pictures for drawing). Headless: a skin keeps its
// name and picture source.
#pragma once

#include "SObject.h"

namespace SOUI {

class SSkinObjBase : public SObject {
    SOUI_CLASS_NAME(SSkinObjBase, SObject, L"skinobjbase")
    SOUI_CLASS_TYPE(Skin)
public:
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override {
        if (name == L"src") {
            m_strSrc = value;
            return TRUE;
        }
        return SObject::SetAttribute(name, value, bLoading);
    }
    const SStringW& GetSrc() const { return m_strSrc; }

protected:
    SStringW m_strSrc;
};

}  // namespace SOUI
