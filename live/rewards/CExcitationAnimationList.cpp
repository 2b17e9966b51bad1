/*
 * Keeps the reward records in one process-wide list and finds their files on disk. A single lock
 * guards the list, so one thread can append while others count and read.
 */
#include "CExcitationAnimationList.h"

#include <filesystem>
#include <system_error>

#include "CAppPaths.h"

CExcitationAnimationList* CExcitationAnimationList::GetInstance() {
    // Lives until the process ends: reward dialogs read it up to the end.
    static CExcitationAnimationList* instance = new CExcitationAnimationList();
    return instance;
}

void CExcitationAnimationList::AddAnimation(UsIncentiveItem* item) {
    if (item == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.emplace_back(item);
}

std::wstring CExcitationAnimationList::InitFolder() {
    return (std::filesystem::path(CAppPaths::GetInstance().GetExeDir()) / L"ExcitationConfig").wstring() + L"/";
}

bool CExcitationAnimationList::IsFileCached(const std::wstring& fileName) {
    std::error_code error;
    // With the error code, a failed lookup gives false instead of throwing.
    return std::filesystem::exists(std::filesystem::path(InitFolder()) / fileName, error);
}

size_t CExcitationAnimationList::GetCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_items.size();
}

UsIncentiveItem CExcitationAnimationList::GetAt(size_t index) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // The copy is made under the lock, so the caller holds no pointer into the list.
    return index < m_items.size() ? *m_items[index] : UsIncentiveItem();
}
