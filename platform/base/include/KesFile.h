// File access that the program needs beyond the C++ library: Windows's
// sharing modes (here advisory locks), reading a data file whole with its
// kind checked, and removing a file. Paths are wide text, as the callers
// hold them.
#pragma once

#include <cstddef>
#include <string>

namespace KesFile {

enum class ShareOpen {
    Opened,
    SharingViolation,  // someone holds the file open for writing
    NotFound,
    Failed,  // access denied or any other error
};

// Whether an existing file opens for reading shared only with other readers
// (the file is closed again at once). A program that opens a file for
// writing without sharing it (a recorder) holds an exclusive lock on it.
ShareOpen ProbeSharedRead(const std::wstring& path);

// Reads a whole file while holding it unshared, so that a writer that holds
// it keeps us out: false (and `bytes` empty) when it cannot be opened,
// locked or read.
bool ReadExclusive(const std::wstring& path, std::string* bytes);

enum class ReadResult {
    Ok,
    NotFound,    // cannot be opened
    NotRegular,  // a folder, a device, a pipe...
    TooLarge,    // larger than the caller's limit
    Failed,      // a read error
};

// Reads a regular file whole; anything else is refused without waiting on
// it (a pipe is not opened in a blocking way), and so is a file larger than
// `maxBytes`, before any of it is read.
ReadResult ReadRegularFile(const std::wstring& path, size_t maxBytes, std::string* bytes);

// Whether the path names a regular file now.
bool IsRegularFile(const std::wstring& path);

// Removes a file; true when it is gone.
bool Remove(const std::wstring& path);

}  // namespace KesFile
