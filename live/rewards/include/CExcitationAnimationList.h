// The class reward catalogue: the reward animations of the lesson in the
// order the incentive list gave them, their files in "ExcitationConfig"
// beside the program, and per present student a copy of the catalogue with
// that student's reward counts. The list parser fills it on a transfer
// worker, a download worker fetches the files, and the reward dialogs read
// it; the records and their ready flags are kept under one lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UsIncentiveItem.h"

class CExcitationAnimationList {
public:
    static CExcitationAnimationList* GetInstance();

    // Sets the catalogue folder (the program folder + "ExcitationConfig/"),
    // creates it when it is missing, and answers it.
    std::wstring InitFolder();
    std::wstring GetFolder() const;
    // True when `fileName` is a plain file name and the catalogue folder
    // holds a file of that name.
    bool IsFileCached(const std::wstring& fileName);
    // Takes ownership of `item` and appends it; a null record is ignored.
    void AddAnimation(UsIncentiveItem* item);

    // Fetches the files that are not here yet: the animations, and for a
    // teacher the thumbnails too. Runs on a worker; downloads outside the
    // lock, each into a temporary name renamed on success.
    void DownloadFiles();

    size_t GetCount() const;
    // A copy of the record at `index`; a default record past the end.
    UsIncentiveItem GetAt(size_t index) const;

    // The records whose thumbnail is here, and the index-th of them.
    int GetReadyCount() const;
    bool GetAnimation(int index, UsIncentiveItem& item) const;

    // The per-student copies with the counts of the list file.
    void InitStudentLists();
    void InitStudentList(int uid);
    bool GetStudentAnimation(int index, int uid, UsIncentiveItem& item) const;
    void AddStudentCount(int index, int uid);

    // Folder + animation file of the first record with the id; empty when
    // there is none.
    void GetAnimationPath(int id, std::wstring& path) const;

private:
    CExcitationAnimationList() = default;
    std::wstring _Folder() const;
    void _InitStudentList(int uid);
    int _StudentPosition(const std::vector<UsIncentiveItem>& list, int index) const;
    static bool _Download(const std::wstring& url, const std::wstring& folder, const std::wstring& name);

    mutable std::recursive_mutex m_lock;
    std::wstring m_folder;
    std::vector<std::unique_ptr<UsIncentiveItem>> m_items;
    std::map<int, std::vector<UsIncentiveItem>> m_students;
};
