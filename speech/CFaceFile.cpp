#include "CFaceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Utf8ToUnicode.h"

bool CFaceFile::ReadExclusive(const wchar_t* path, std::string* bytes) {
    bytes->clear();
    if (path == nullptr || path[0] == L'\0') {
        return false;
    }
    std::string file = UnicodeToUtf8(path);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // No sharing: a writer that holds the file locked keeps us out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            bytes->append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (!ok) {
        bytes->clear();
    }
    return ok;
}
