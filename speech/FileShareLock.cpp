#include "FileShareLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Utf8ToUnicode.h"

ShareOpenResult OpenForSharedRead(const std::wstring& path, int* fd) {
    if (fd != nullptr) {
        *fd = -1;
    }
    std::string name = UnicodeToUtf8(path);
    if (name.empty()) {
        return ShareOpenResult::NotFound;
    }
    int handle = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ShareOpenResult::NotFound : ShareOpenResult::Failed;
    }
    if (flock(handle, LOCK_SH | LOCK_NB) != 0) {
        int error = errno;
        close(handle);
        return error == EWOULDBLOCK ? ShareOpenResult::SharingViolation : ShareOpenResult::Failed;
    }
    if (fd != nullptr) {
        *fd = handle;
    } else {
        close(handle);
    }
    return ShareOpenResult::Opened;
}

int OpenForExclusiveWrite(const std::wstring& path) {
    std::string name = UnicodeToUtf8(path);
    if (name.empty()) {
        return -1;
    }
    // Lock before truncating, so that a reader that holds the file keeps its content.
    int handle = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (handle < 0) {
        return -1;
    }
    if (flock(handle, LOCK_EX | LOCK_NB) != 0 || ftruncate(handle, 0) != 0) {
        close(handle);
        return -1;
    }
    return handle;
}
