#include "CFileReplacer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "KesWideText.h"

namespace {

std::atomic<CFileReplacer::BeforeRenameHook> g_beforeRename{nullptr};

// A name nobody can guess ahead, so that a name taken by someone else is
// rare; O_EXCL refuses it anyway, and another is drawn.
std::string RandomSuffix() {
    static std::atomic<unsigned> counter{0};
    unsigned char bytes[6] = {0};
    if (getrandom(bytes, sizeof(bytes), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bytes))) {
        unsigned value = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (size_t i = 0; i < sizeof(bytes); ++i) {
            bytes[i] = static_cast<unsigned char>(value >> ((i % 4) * 8));
        }
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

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

bool CFileReplacer::Open(const std::wstring& target, mode_t mode) {
    Discard();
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = m_target + "." + RandomSuffix() + ".new";
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            m_newPath = candidate;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool CFileReplacer::Commit() {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    int fd = m_fd;
    m_fd = -1;
    if (fsync(fd) != 0) {
        int error = errno;
        close(fd);
        Discard();
        errno = error;
        return false;
    }
    if (close(fd) != 0) {
        int error = errno;
        Discard();
        errno = error;
        return false;
    }
    if (BeforeRenameHook hook = g_beforeRename.load()) {
        hook(m_newPath);
    }
    if (rename(m_newPath.c_str(), m_target.c_str()) != 0) {
        int error = errno;
        Discard();
        errno = error;
        return false;
    }
    m_newPath.clear();
    SyncFolder(FolderOf(m_target));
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
    if (!file.Open(path, mode)) {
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
