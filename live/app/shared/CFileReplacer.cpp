#include "CFileReplacer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "KesNewFile.h"
#include "KesWideText.h"

namespace {

std::atomic<CFileReplacer::BeforeRenameHook> g_beforeRename{nullptr};

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The rename is on the disk only once its folder is: a crash right after it
// could otherwise bring back the old name.
void SyncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

CFileReplacer::~CFileReplacer() {
    Discard();
}

void CFileReplacer::SetBeforeRenameForTesting(BeforeRenameHook hook) {
    g_beforeRename = hook;
}

bool CFileReplacer::Open(const std::wstring& target, mode_t mode, Durability durability) {
    Discard();
    m_durability = durability;
    m_target = KesWin32::WideToUtf8(target);
    if (m_target.empty() || m_target[0] != '/' || m_target.back() == '/') {
        // A relative path would land wherever the current folder happens to be.
        errno = EINVAL;
        return false;
    }
    struct stat info {};
    if (lstat(m_target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // A writer killed before its rename left its whole new file here; the
    // next save of the same file is the one that knows the name.
    KesFile::RemoveStaleNewFiles(m_target);
    m_fd = KesFile::CreateNewFileBeside(m_target, mode, m_newPath);
    return m_fd >= 0;
}

bool CFileReplacer::Commit() {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    // The new file stays locked through the rename (a second descriptor of
    // it stays open), so that no other save of this target takes it for a
    // stale one; closing the first one still reports a late write error.
    int held = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    int fd = m_fd;
    m_fd = -1;
    if (held < 0 || (m_durability == SYNC_TO_DISK && fsync(fd) != 0)) {
        int error = errno;
        close(fd);
        if (held >= 0) {
            close(held);
        }
        Discard();
        errno = error;
        return false;
    }
    if (close(fd) != 0) {
        int error = errno;
        close(held);
        Discard();
        errno = error;
        return false;
    }
    if (BeforeRenameHook hook = g_beforeRename.load()) {
        hook(m_newPath);
    }
    if (rename(m_newPath.c_str(), m_target.c_str()) != 0) {
        int error = errno;
        close(held);
        Discard();
        errno = error;
        return false;
    }
    close(held);
    m_newPath.clear();
    if (m_durability == SYNC_TO_DISK) {
        SyncFolder(FolderOf(m_target));
    }
    return true;
}

void CFileReplacer::Discard() {
    int error = errno;
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_newPath.empty()) {
        unlink(m_newPath.c_str());
        m_newPath.clear();
    }
    errno = error;
}

bool ReplaceFileWhole(const std::wstring& path, const std::string& bytes, mode_t mode) {
    CFileReplacer file;
    if (!file.Open(path, mode, CFileReplacer::SYNC_TO_DISK)) {
        return false;
    }
    if (!WriteAll(file.Fd(), bytes.data(), bytes.size())) {
        int error = errno;
        file.Discard();
        errno = error;
        return false;
    }
    return file.Commit();
}
