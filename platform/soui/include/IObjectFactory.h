// A factory that makes objects of one class for the layouts.
#pragma once

#include "SObject.h"
#include "SObjectInfo.h"

namespace SOUI {

struct IObjectFactory {
    virtual ~IObjectFactory() = default;
    virtual SObject* NewObject() const = 0;
    virtual const wchar_t* BaseClassName() const = 0;
    virtual SObjectInfo GetObjectInfo() const = 0;
    virtual IObjectFactory* Clone() const = 0;
};

}  // namespace SOUI
