// Registers a set of window and skin classes with an application.
#pragma once

namespace SOUI {

class SObjectFactoryMgr;

struct ISystemObjectRegister {
    virtual ~ISystemObjectRegister() = default;
    virtual void RegisterWindows(SObjectFactoryMgr* objFactory) const = 0;
    virtual void RegisterSkins(SObjectFactoryMgr* objFactory) const = 0;
};

}  // namespace SOUI
