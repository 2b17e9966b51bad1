// Replaces a file whole without anyone ever seeing half of it, and without
// writing through whatever the target's name points to now. The new content
// goes into a new file beside the target (KesNewFile.h: O_CREAT|O_EXCL|
// O_NOFOLLOW, never a file or link that was there before) and is then renamed
// over the target. A crash or a kill before the rename leaves the old file
// whole; a link planted at the target's name is replaced, never followed;
// the new files such a crash left are removed by the next save of the same
// target. Used for every file the clients rewrite whole (the local data
// files, the reward list) and for every download.
#pragma once

#include <sys/types.h>

#include <string>

class CFileReplacer {
public:
    CFileReplacer() = default;
    // A new file that was not committed is removed.
    ~CFileReplacer();

    CFileReplacer(const CFileReplacer&) = delete;
    CFileReplacer& operator=(const CFileReplacer&) = delete;

    // Whether the new content must be on the disk before it takes the
    // target's name. Files whose loss loses the user's data (saved logins,
    // configuration) are synced, file and folder; a download is not: one
    // lost in a crash is fetched again, and a sync of every download halves
    // the transfer rate.
    enum Durability { SYNC_TO_DISK, NO_SYNC };

    // Creates the new file beside `target` (an absolute path) with `mode`,
    // less the umask, after removing the target's stale new files. False,
    // with errno set, when it cannot be made: EINVAL for an empty or
    // relative target, EISDIR when the target is a folder.
    bool Open(const std::wstring& target, mode_t mode, Durability durability);

    // The new file's descriptor for writing, -1 when none is open.
    int Fd() const { return m_fd; }
    const std::string& NewPath() const { return m_newPath; }
    const std::string& TargetPath() const { return m_target; }

    // Syncs the new file (SYNC_TO_DISK), closes it and renames it over the
    // target. False, with errno set, when any step fails; the new file is
    // removed then and the target stays as it was.
    bool Commit();

    // Removes the new file; the target stays as it was.
    void Discard();

    // Tests: called with the new file's path once it is written and flushed,
    // right before the rename; null restores the plain way.
    typedef void (*BeforeRenameHook)(const std::string& newPath);
    static void SetBeforeRenameForTesting(BeforeRenameHook hook);

private:
    std::string m_target;
    std::string m_newPath;
    int m_fd = -1;
    Durability m_durability = SYNC_TO_DISK;
};

// Writes `bytes` as the whole new content of `path` through a
// CFileReplacer, synced to the disk. False, with errno set, when it was not done: the old file
// then stays as it was.
bool ReplaceFileWhole(const std::wstring& path, const std::string& bytes, mode_t mode);
