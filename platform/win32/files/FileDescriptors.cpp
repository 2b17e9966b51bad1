/*
 * Translates between POSIX and Win32 for the file and stream code: errno values become error
 * codes, FILETIME becomes timespec, and fstat results become a STATSTG. It also writes whole
 * buffers. Callers pass in descriptors they own; nothing here opens or closes one, and no state is
 * kept between calls.
 */
#include "FileDescriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "FileApi.h"

namespace KesWin32 {

namespace {

// Seconds between 1 January 1601 and 1 January 1970.
const int64_t kEpochDifferenceSeconds = 11644473600LL;
const DWORD kErrorDiskFull = 112;

}  // namespace

DWORD Win32ErrorOfErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC:
            return kErrorDiskFull;
        // EACCES, EPERM and whatever else has no case above share this answer.
        default:
            return ERROR_ACCESS_DENIED;
    }
}

timespec TimespecOfFileTime(const FILETIME* time) {
    timespec converted{};
    if (time == nullptr) {
        // UTIME_OMIT makes futimens leave this time as it is.
        converted.tv_nsec = UTIME_OMIT;
        return converted;
    }
    // Units are 100 ns. 116444736015000000 ticks give 11644473601 s and 5000000 left over, so
    // tv_sec is 1 and tv_nsec 500000000.
    uint64_t ticks = (static_cast<uint64_t>(time->dwHighDateTime) << 32) | time->dwLowDateTime;
    converted.tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / 10000000u) - kEpochDifferenceSeconds);
    converted.tv_nsec = static_cast<long>((ticks % 10000000u) * 100u);
    return converted;
}

HRESULT WriteWhole(int fd, const void* buffer, ULONG count, ULONG* written) {
    ULONG total = 0;
    while (total < count) {
        ssize_t put = ::write(fd, static_cast<const char*>(buffer) + total, count - total);
        if (put < 0) {
            // An interrupted write moved nothing, so the same rest is tried again.
            if (errno == EINTR) {
                continue;
            }
            if (written != nullptr) {
                *written = total;
            }
            return errno == ENOSPC ? HRESULT_FROM_WIN32(kErrorDiskFull) : STG_E_WRITEFAULT;
        }
        total += static_cast<ULONG>(put);
    }
    if (written != nullptr) {
        *written = total;
    }
    return S_OK;
}

HRESULT StatOfDescriptor(int fd, DWORD mode, STATSTG* stat) {
    if (stat == nullptr) {
        return E_POINTER;
    }
    // The parameter hides the type's name, so the struct keyword is needed here.
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return E_FAIL;
    }
    memset(stat, 0, sizeof(*stat));
    stat->type = 2;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(info.st_size);
    stat->mtime = UnixTimeToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    stat->atime = UnixTimeToFileTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
    stat->ctime = UnixTimeToFileTime(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
    stat->grfMode = mode;
    return S_OK;
}

}  // namespace KesWin32
