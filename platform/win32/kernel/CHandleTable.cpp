/*
 * Maps handle values to shared kernel objects under one process-wide lock. Add and Get take that
 * lock and pass on to their Locked twins, which a caller already holding it must use instead,
 * since std::mutex is not recursive. SignalledLocked reaches both kinds of waiter, threads on the
 * condition and registered wakers.
 */
#include "CHandleTable.h"

#include <windows.h>

namespace KesWin32 {

CHandleTable& CHandleTable::Instance() {
    // Never destroyed: detached threads signal their handles at any time.
    static CHandleTable* table = new CHandleTable();
    return *table;
}

HANDLE CHandleTable::Add(const std::shared_ptr<CKernelObject>& object) {
    std::lock_guard<std::mutex> guard(m_lock);
    return AddLocked(object);
}

HANDLE CHandleTable::AddLocked(const std::shared_ptr<CKernelObject>& object) {
    // Values rise by 4 from 0x1000 (then 0x1004) and removal gives none back, so a stale handle
    // finds nothing rather than a newer object.
    uintptr_t value = m_next;
    m_next += 4;
    m_objects[value] = object;
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<CKernelObject> CHandleTable::Get(HANDLE handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    return GetLocked(handle);
}

std::shared_ptr<CKernelObject> CHandleTable::GetLocked(HANDLE handle) {
    auto it = m_objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_objects.end() ? nullptr : it->second;
}

bool CHandleTable::Remove(HANDLE handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Drops only the table's reference: whoever holds the object from Get keeps it alive.
    return m_objects.erase(reinterpret_cast<uintptr_t>(handle)) != 0;
}

void CHandleTable::SignalledLocked() {
    m_changed.notify_all();
    // Wakers run with the lock held; one that called AddWaker, RemoveWaker or Get would deadlock.
    for (const auto& waker : m_wakers) {
        waker.second();
    }
}

uint64_t CHandleTable::AddWaker(std::function<void()> wake) {
    std::lock_guard<std::mutex> guard(m_lock);
    uint64_t token = m_nextWaker++;
    m_wakers[token] = std::move(wake);
    return token;
}

void CHandleTable::RemoveWaker(uint64_t token) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_wakers.erase(token);
}

std::shared_ptr<CKernelObject> CHandleTable::FindNamedLocked(const std::wstring& name) {
    for (const auto& entry : m_objects) {
        if (entry.second->kind == CKernelObject::Kind::Event && entry.second->name == name) {
            return entry.second;
        }
    }
    return nullptr;
}

}  // namespace KesWin32
