#include "KesNewFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Loglane.h"

namespace KesFile {

namespace {

const size_t kSuffixDigits = 12;
const char kNewSuffix[] = ".new";

// A name nobody can guess ahead, so that a name taken by someone else is
// rare; O_EXCL refuses it anyway, and another is drawn.
std::string RandomDigits() {
    static std::atomic<unsigned> counter{0};
    unsigned char bytes[kSuffixDigits / 2] = {0};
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

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// "<base>.<12 lower-case hex digits>.new", nothing more or less.
bool IsNewFileName(const char* name, const std::string& base) {
    const size_t suffix = sizeof(kNewSuffix) - 1;
    size_t length = strlen(name);
    if (length != base.size() + 1 + kSuffixDigits + suffix ||
        base.compare(0, base.size(), name, base.size()) != 0 || name[base.size()] != '.' ||
        strcmp(name + length - suffix, kNewSuffix) != 0) {
        return false;
    }
    for (size_t i = base.size() + 1; i < base.size() + 1 + kSuffixDigits; ++i) {
        if (!IsLowerHex(name[i])) {
            return false;
        }
    }
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int CreateNewFileBeside(const std::string& target, mode_t mode, std::string& newPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = target + "." + RandomDigits() + kNewSuffix;
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        // Between the creation and the lock, another save of the same target
        // may have taken the file for a stale one and removed it: the lock
        // counts only when the name still names this very file.
        struct stat opened {};
        struct stat named {};
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0 && lstat(candidate.c_str(), &named) == 0 &&
            SameFile(opened, named)) {
            newPath = candidate;
            return fd;
        }
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

int RemoveStaleNewFiles(const std::string& target) {
    size_t slash = target.rfind('/');
    if (slash == std::string::npos || slash + 1 >= target.size()) {
        return 0;
    }
    const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
    const std::string base = target.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    const int dirFd = dirfd(dir);
    int removed = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (!IsNewFileName(entry->d_name, base)) {
            continue;
        }
        // O_NOFOLLOW: a link is never opened; O_NONBLOCK: a FIFO of that name
        // never blocks the save.
        int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        // A writer at work holds its lock until after its rename.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named) &&
            unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
        close(fd);
    }
    closedir(dir);
    if (removed > 0) {
        Loglane::InfoLog("Removed %d stale new file(s) of %s", removed, target.c_str());
    }
    return removed;
}

}  // namespace KesFile
