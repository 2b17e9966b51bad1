/*
 * Keeps the catalogue of reward animations, fetches its missing files, and holds for a student a
 * copy of the catalogue with that student's reward counts. Records are added first, DownloadFiles
 * then sets their ready flags, and readers address them by their place among the records whose
 * thumbnail is here. Student copies are made once from the catalogue as it stands, so it has to be
 * filled before them. One recursive lock guards catalogue, copies and folder, and it is released
 * while a file is transferred.
 */
#include "CExcitationAnimationList.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <windows.h>

#include "CAgoraUser.h"
#include "CAppPaths.h"
#include "CLoginLogic.h"
#include "CTeacherExcitationIni.h"
#include "CUILogic.h"
#include "HttpRequest.h"
#include "Loglane.h"
#include "SafeFileName.h"
#include "LiveAccess.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

// The index in `items` of the index-th record whose thumbnail is here; -1.
template <class Items, class Get>
int ReadyPosition(const Items& items, int index, Get get) {
    // With ready flags 1, 0, 1, index 1 gives position 2, because the record without a thumbnail
    // is not counted; index 2 gives -1.
    if (index < 0) {
        return -1;
    }
    int seen = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (get(items[i]).imagePresent) {
            if (seen == index) {
                return static_cast<int>(i);
            }
            ++seen;
        }
    }
    return -1;
}

}  // namespace

CExcitationAnimationList* CExcitationAnimationList::GetInstance() {
    // Lives until the process ends: reward dialogs read it up to the end.
    static CExcitationAnimationList* instance = new CExcitationAnimationList();
    return instance;
}

// The closing slash matters: GetAnimationPath appends the file name by plain string concatenation.
std::wstring CExcitationAnimationList::_Folder() const {
    return (std::filesystem::path(CAppPaths::GetInstance().GetExeDir()) / L"ExcitationConfig").wstring() +
           L"/";
}

std::wstring CExcitationAnimationList::InitFolder() {
    std::wstring folder = _Folder();
    std::error_code error;
    // A folder that already exists is no error here. After a real failure the path is still kept
    // and returned, so the log line is the only sign of it.
    std::filesystem::create_directories(folder, error);
    if (error) {
        Loglane::ErrorLog("CExcitationAnimationList::InitFolder() %s: %s", UnicodeToUtf8(folder).c_str(),
                          error.message().c_str());
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_folder = folder;
    return folder;
}

std::wstring CExcitationAnimationList::GetFolder() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Before InitFolder has run, the path is worked out afresh, so the caller gets the same folder
    // either way.
    return m_folder.empty() ? _Folder() : m_folder;
}

bool CExcitationAnimationList::IsFileCached(const std::wstring& fileName) {
    // Checked before joining, because an absolute name on the right of the path operator would
    // replace the folder altogether.
    if (!IsPlainFileName(fileName)) {
        return false;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(GetFolder()) / fileName, error);
}

// Takes ownership: the record goes into a unique_ptr, so the caller must not delete it. A null
// item is ignored, which lets the readers dereference the entries without a test.
void CExcitationAnimationList::AddAnimation(UsIncentiveItem* item) {
    if (item == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_items.emplace_back(item);
}

bool CExcitationAnimationList::_Download(const std::wstring& url, const std::wstring& folder,
                                         const std::wstring& name) {
    if (!IsPlainFileName(name)) {
        Loglane::ErrorLog("CExcitationAnimationList::DownloadFiles() %s: not a plain file name, not fetched",
                          UnicodeToUtf8(name).c_str());
        return false;
    }
    std::filesystem::path target = std::filesystem::path(folder) / name;
    // The folder is beside the program, so every client started from the
    // same place shares it, and two of them fetch the same file at the same
    // time when they enter together. Each transfer writes a name of its own
    // (process and transfer), and the finished file replaces the target in
    // one rename: a shared temporary name was renamed away by the first
    // client under the second's feet, which then reported its own complete
    // transfer as failed.
    static std::atomic<unsigned> transfers{0};
    std::filesystem::path part = target;
    // For a.png, the fifth transfer of process 1234 writes a.png.1234.5.part. The counter is
    // atomic, so two threads of one process cannot draw the same name.
    part += L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++transfers) + L".part";
    int result = CurlDownloadFile(UnicodeToUtf8(url), part.wstring(), nullptr, nullptr, kHttpMaxPictureBytes);
    std::error_code error;
    // A zero result counts only together with a file on disk; the rename below needs one.
    bool ok = result == 0 && std::filesystem::is_regular_file(part, error);
    if (ok) {
        std::filesystem::rename(part, target, error);
        ok = !error;
    }
    // Covers a failed transfer and a failed rename alike. A log line with (0) therefore means that
    // the transfer reported success but the file was missing or could not be moved.
    if (!ok) {
        std::filesystem::remove(part, error);
        Loglane::ErrorLog("CExcitationAnimationList::DownloadFiles() %s: failed (%d)",
                          UnicodeToUtf8(name).c_str(), result);
    }
    return ok;
}

// Works on copies of the records, so readers are not held up by the network. The index stays good
// across the unlocked stretch because records are only appended. Records added after the count was
// taken wait for the next call.
void CExcitationAnimationList::DownloadFiles() {
    CLoginLogic* session = LiveSession();
    int identity = session != nullptr ? session->GetIdentity() : 0;
    std::wstring folder = GetFolder();
    size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        UsIncentiveItem item = GetAt(i);
        bool animation = !item.animationPresent && _Download(item.animationUrl, folder, item.animationName);
        // Thumbnails are fetched for identity 1 only. For other identities, and without a session
        // (identity 0), a missing thumbnail stays missing, and the functions that count ready
        // records leave that record out.
        bool image = identity == 1 && !item.imagePresent && _Download(item.imageUrl, folder, item.imageName);
        if (animation || image) {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            // Or-ed in, not assigned: when the animation was here before and just the image
            // arrived, animation is false, and an assignment would clear a flag that is right.
            m_items[i]->animationPresent |= animation ? 1 : 0;
            m_items[i]->imagePresent |= image ? 1 : 0;
        }
    }
}

size_t CExcitationAnimationList::GetCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_items.size();
}

// Past the end the result is a default record with id 0 and empty names, not an error.
UsIncentiveItem CExcitationAnimationList::GetAt(size_t index) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return index < m_items.size() ? *m_items[index] : UsIncentiveItem();
}

// Gives the range for GetAnimation: indices from 0 up to this count less one find a record, as
// long as no thumbnail arrives in between.
int CExcitationAnimationList::GetReadyCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int count = 0;
    for (const auto& item : m_items) {
        count += item->imagePresent ? 1 : 0;
    }
    return count;
}

// On false the caller's item is left untouched.
bool CExcitationAnimationList::GetAnimation(int index, UsIncentiveItem& item) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int at =
        ReadyPosition(m_items, index,
                      [](const std::unique_ptr<UsIncentiveItem>& p) -> const UsIncentiveItem& { return *p; });
    if (at < 0) {
        return false;
    }
    item = *m_items[static_cast<size_t>(at)];
    return true;
}

// Walks the students without the lock, which InitStudentList takes for one student at a time.
void CExcitationAnimationList::InitStudentLists() {
    CUILogic* logic = LiveRoleLogic();
    if (logic == nullptr) {
        return;
    }
    for (CAgoraUser* user : logic->GetStudentList()) {
        InitStudentList(user->GetUid());
    }
}

void CExcitationAnimationList::InitStudentList(int uid) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    _InitStudentList(uid);
}

// The caller holds m_lock. A student who already has a list keeps it, since reading it again would
// replace the counts that AddStudentCount has raised in memory.
void CExcitationAnimationList::_InitStudentList(int uid) {
    if (m_students.count(uid) != 0) {
        return;
    }
    CTeacherExcitationIni* ini = CTeacherExcitationIni::GetInstance();
    std::wstring section = std::to_wstring(uid);
    std::vector<UsIncentiveItem> list;
    for (const auto& source : m_items) {
        UsIncentiveItem copy;
        copy.id = source->id;
        copy.type = source->type;
        copy.imagePresent = source->imagePresent;
        copy.animationPresent = source->animationPresent;
        copy.imageName = source->imageName;
        copy.imageUrl = source->imageUrl;
        copy.animationName = source->animationName;
        copy.animationUrl = source->animationUrl;
        // The student is the section and the record the key: the count of record 5 for student 12
        // is key 5 in section 12. The catalogue's own rewardCount is not copied.
        copy.rewardCount = ini->GetInt(std::to_wstring(source->id), section);
        list.push_back(copy);
    }
    m_students[uid] = std::move(list);
}

// A student's copies follow the catalogue's order, so the catalogue's ready
// flags pick the same records as the reward dialog's tiles, also for a
// thumbnail that arrived after the copies were made.
int CExcitationAnimationList::_StudentPosition(const std::vector<UsIncentiveItem>& list, int index) const {
    if (index < 0) {
        return -1;
    }
    int seen = 0;
    // Stops at the shorter list, as the catalogue may have grown since the copy was made. With two
    // copies and three ready records, index 2 gives -1 instead of reading past the copies.
    for (size_t i = 0; i < list.size() && i < m_items.size(); ++i) {
        if (m_items[i]->imagePresent) {
            if (seen == index) {
                return static_cast<int>(i);
            }
            ++seen;
        }
    }
    return -1;
}

bool CExcitationAnimationList::GetStudentAnimation(int index, int uid, UsIncentiveItem& item) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto found = m_students.find(uid);
    if (found == m_students.end()) {
        return false;
    }
    int at = _StudentPosition(found->second, index);
    if (at < 0) {
        return false;
    }
    item = found->second[static_cast<size_t>(at)];
    // The copy's own flag may date from before the thumbnail arrived; the catalogue has just
    // confirmed that it is here.
    item.imagePresent = 1;
    return true;
}

// Changes memory only, so the reward must be in the list file before this call. If the file
// already says 4 and the student has no list, the new list reads 4; adding one more would make it
// 5.
void CExcitationAnimationList::AddStudentCount(int index, int uid) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto found = m_students.find(uid);
    if (found == m_students.end()) {
        // A new list reads its counts from the list file, this one included.
        _InitStudentList(uid);
        return;
    }
    int at = _StudentPosition(found->second, index);
    if (at >= 0) {
        ++found->second[static_cast<size_t>(at)].rewardCount;
    }
}

// The first record with this id decides. The path is empty for an unknown id or a name that is not
// plain; a path that is given does not prove that the file has been downloaded.
void CExcitationAnimationList::GetAnimationPath(int id, std::wstring& path) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    path.clear();
    for (const auto& item : m_items) {
        if (item->id == id) {
            if (IsPlainFileName(item->animationName)) {
                path = (m_folder.empty() ? _Folder() : m_folder) + item->animationName;
            }
            return;
        }
    }
}
