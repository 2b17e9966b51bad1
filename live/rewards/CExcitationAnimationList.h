// The teacher's catalogue of reward animations, filled from the incentive
// list answer on a transfer worker and read by the reward dialogs. The
// animation files live in "ExcitationConfig" beside the program.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UsIncentiveItem.h"

class CExcitationAnimationList {
public:
    static CExcitationAnimationList* GetInstance();

    // Takes ownership of `item` and appends it; a null record is ignored.
    void AddAnimation(UsIncentiveItem* item);
    // True when the catalogue folder joined with `fileName` names an
    // existing path.
    bool IsFileCached(const std::wstring& fileName);
    // The catalogue folder: the program folder + "ExcitationConfig/".
    std::wstring InitFolder();

    size_t GetCount() const;
    // A copy of the record at `index`; a default record past the end.
    UsIncentiveItem GetAt(size_t index) const;

private:
    CExcitationAnimationList() = default;

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<UsIncentiveItem>> m_items;
};
