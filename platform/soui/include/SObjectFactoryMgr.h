// The registry of object factories by class name and kind. A registration
// never replaces an existing factory unless asked to.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "TplSObjectFactory.h"

namespace SOUI {

class SObjectFactoryMgr {
public:
    SObjectFactoryMgr() = default;
    virtual ~SObjectFactoryMgr() = default;
    SObjectFactoryMgr(const SObjectFactoryMgr&) = delete;
    SObjectFactoryMgr& operator=(const SObjectFactoryMgr&) = delete;

    // FALSE when a factory of the same name and kind exists and bReplace is not set.
    BOOL RegisterFactory(const IObjectFactory& factory, BOOL bReplace = FALSE);
    BOOL UnregisterFactory(const SObjectInfo& info);
    BOOL HasFactory(const SObjectInfo& info) const;
    // Null for an unknown class.
    SObject* CreateObject(const SObjectInfo& info) const;
    SStringW BaseClassNameOf(const SObjectInfo& info) const;

    template <class T>
    BOOL TplRegisterFactory(BOOL bReplace = FALSE) {
        return RegisterFactory(TplSObjectFactory<T>(), bReplace);
    }

private:
    mutable std::mutex m_lock;
    std::map<SObjectInfo, std::unique_ptr<IObjectFactory>> m_factories;
};

}  // namespace SOUI
