// The factory of class T: makes T with no arguments, reports T's name and
// kind (inherited from its base when T declares none).
#pragma once

#include "IObjectFactory.h"

namespace SOUI {

template <class T>
class TplSObjectFactory : public IObjectFactory {
public:
    SObject* NewObject() const override { return new T; }
    const wchar_t* BaseClassName() const override { return T::BaseClassName(); }
    SObjectInfo GetObjectInfo() const override { return SObjectInfo(T::GetClassName(), T::GetClassType()); }
    IObjectFactory* Clone() const override { return new TplSObjectFactory<T>(); }
};

}  // namespace SOUI
