#include "KesFile.h"

#include "KesWideText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KesFile {

namespace {

// Reads what is left of an open descriptor; false on a read error.
bool ReadAll(int fd, std::string* bytes) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            bytes->append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

ShareOpen ProbeSharedRead(const std::wstring& path) {
    std::string name = KesWin32::WideToUtf8(path);
    if (name.empty()) {
        return ShareOpen::NotFound;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ShareOpen::NotFound : ShareOpen::Failed;
    }
    ShareOpen result = ShareOpen::Opened;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        result = errno == EWOULDBLOCK ? ShareOpen::SharingViolation : ShareOpen::Failed;
    }
    ::close(fd);
    return result;
}

bool ReadExclusive(const std::wstring& path, std::string* bytes) {
    bytes->clear();
    std::string name = KesWin32::WideToUtf8(path);
    if (name.empty()) {
        return false;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // No sharing: a writer that holds the file locked keeps us out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    bool ok = ReadAll(fd, bytes);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (!ok) {
        bytes->clear();
    }
    return ok;
}

ReadResult ReadRegularFile(const std::wstring& path, size_t maxBytes, std::string* bytes) {
    bytes->clear();
    std::string name = KesWin32::WideToUtf8(path);
    // Not blocking: opening a pipe for reading would wait for a writer (for
    // ever, when none comes). Regular files read the same either way.
    int fd = name.empty() ? -1 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return ReadResult::NotFound;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    bytes->reserve(static_cast<size_t>(info.st_size));
    bool ok = ReadAll(fd, bytes);
    ::close(fd);
    if (!ok) {
        bytes->clear();
        return ReadResult::Failed;
    }
    if (bytes->size() > maxBytes) {
        bytes->clear();
        return ReadResult::TooLarge;
    }
    return ReadResult::Ok;
}

bool IsRegularFile(const std::wstring& path) {
    struct stat info;
    std::string name = KesWin32::WideToUtf8(path);
    return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Remove(const std::wstring& path) {
    std::string name = KesWin32::WideToUtf8(path);
    return !name.empty() && (::unlink(name.c_str()) == 0 || errno == ENOENT);
}

}  // namespace KesFile
