/*
 * Keeps one factory per SObjectInfo and makes objects through it. The manager stores clones, so a
 * factory passed in may be a temporary, and m_lock is held for each lookup and change.
 */
#include "SObjectFactoryMgr.h"

namespace SOUI {

// With bReplace the old clone is freed; without it the first registration wins and FALSE is
// returned.
BOOL SObjectFactoryMgr::RegisterFactory(const IObjectFactory& factory, BOOL bReplace) {
    SObjectInfo info = factory.GetObjectInfo();
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_factories.find(info);
    if (it != m_factories.end() && !bReplace) {
        return FALSE;
    }
    m_factories[info].reset(factory.Clone());
    return TRUE;
}

BOOL SObjectFactoryMgr::UnregisterFactory(const SObjectInfo& info) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_factories.erase(info) ? TRUE : FALSE;
}

BOOL SObjectFactoryMgr::HasFactory(const SObjectInfo& info) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_factories.count(info) ? TRUE : FALSE;
}

// NewObject runs under the lock, which is not recursive, so an object's constructor must not call
// this manager. An unknown class gives null.
SObject* SObjectFactoryMgr::CreateObject(const SObjectInfo& info) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_factories.find(info);
    return it == m_factories.end() ? nullptr : it->second->NewObject();
}

SStringW SObjectFactoryMgr::BaseClassNameOf(const SObjectInfo& info) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_factories.find(info);
    if (it == m_factories.end()) {
        return SStringW();
    }
    return SStringW(it->second->BaseClassName());
}

}  // namespace SOUI
