// File handles, times and attributes of our Win32 subset. A file handle is a
// kernel object holding the open descriptor; CloseHandle closes it.
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "CHandleTable.h"
#include "FileDescriptors.h"
#include "KesWideText.h"

namespace {

// The descriptor belongs to this object and is closed when the last shared_ptr to it goes.
class CFileObject : public KesWin32::CKernelObject {
public:
    explicit CFileObject(int fd) : CKernelObject(Kind::File), fd(fd) {}
    ~CFileObject() override {
        if (fd >= 0) {
            close(fd);
        }
    }
    const int fd;
};

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*templateFile*/) {
    if (path == nullptr || path[0] == L'\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Only the two generic rights count: GENERIC_WRITE alone gives O_WRONLY, and an access of 0
    // opens for reading.
    int mode = (access & GENERIC_WRITE) != 0 ? ((access & GENERIC_READ) != 0 ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
        case CREATE_NEW:
            // O_EXCL makes an existing file fail with EEXIST, which the caller sees as
            // ERROR_FILE_EXISTS.
            mode |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            mode |= O_CREAT | O_TRUNC;
            break;
        case OPEN_ALWAYS:
            mode |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            mode |= O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    std::string narrow = KesWin32::WideToUtf8(path);
    // The permissions matter only when the file is created, and the umask still cuts them.
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    int fd = open(narrow.c_str(), mode | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : KesWin32::Win32ErrorOfErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    return KesWin32::CHandleTable::Instance().Add(std::make_shared<CFileObject>(fd));
}

BOOL SetFileTime(HANDLE file, const FILETIME* /*creation*/, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
    auto object = KesWin32::CHandleTable::Instance().Get(file);
    // The kind must be checked before the static_cast below, which would otherwise treat another
    // kind of kernel object as a file.
    if (!object || object->kind != KesWin32::CKernelObject::Kind::File) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // futimens expects access time first, then modification time. A null pointer leaves its time
    // unchanged; the creation time is ignored.
    timespec times[2] = {KesWin32::TimespecOfFileTime(lastAccess), KesWin32::TimespecOfFileTime(lastWrite)};
    if (futimens(static_cast<CFileObject*>(object.get())->fd, times) != 0) {
        SetLastError(KesWin32::Win32ErrorOfErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    if (path == nullptr || path[0] == L'\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string narrow = KesWin32::WideToUtf8(path);
    struct stat info {};
    // lstat looks at a link itself. The chmod below would follow it and change the target, so
    // links have to be recognised first.
    if (lstat(narrow.c_str(), &info) != 0) {
        SetLastError(KesWin32::Win32ErrorOfErrno(errno));
        return FALSE;
    }
    if (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) {
        return TRUE;  // read-only means nothing for these here
    }
    mode_t mode = info.st_mode & 07777;
    // Setting read-only drops all three write bits, but clearing it gives back only the owner's:
    // 0664 becomes 0444, then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0
               ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
               : (mode | S_IWUSR);
    if (chmod(narrow.c_str(), mode) != 0) {
        SetLastError(KesWin32::Win32ErrorOfErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingFile, LPCWSTR newFile) {
    return MoveFileExW(existingFile, newFile, MOVEFILE_COPY_ALLOWED);
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength) {
    // A null path and any failed lookup give the same error.
    if (shortPath == nullptr || GetFileAttributesW(shortPath) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // The text is returned unchanged. Copying it first lets longPath be the same buffer as
    // shortPath.
    std::wstring path = shortPath;
    // Too small a buffer gets the size needed with the NUL, a success the length without it: for a
    // path of 4 characters, bufferLength 4 answers 5 and bufferLength 5 answers 4.
    if (longPath == nullptr || bufferLength <= path.size()) {
        return static_cast<DWORD>(path.size() + 1);
    }
    wmemmove(longPath, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
