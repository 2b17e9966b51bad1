// The library's built-in window and skin classes.
#pragma once

#include "ISystemObjectRegister.h"

namespace SOUI {

class SObjectDefaultRegister : public ISystemObjectRegister {
public:
    void RegisterWindows(SObjectFactoryMgr* objFactory) const override;
    void RegisterSkins(SObjectFactoryMgr* objFactory) const override;
};

}  // namespace SOUI
