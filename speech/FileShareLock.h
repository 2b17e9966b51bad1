// The Win32 file-sharing check, on advisory file locks: a program that opens
// a file for writing without sharing it (a recorder) holds an exclusive lock
// on it; an open for reading that shares only with readers takes a shared
// lock and fails with a sharing violation while the exclusive one is held.
#pragma once

#include <string>

enum class ShareOpenResult {
    Opened,
    SharingViolation,  // someone holds the file open for writing
    NotFound,
    Failed,  // access denied or any other error
};

// Opens an existing file for reading, sharing only with other readers. On
// success *fd holds the descriptor (the caller closes it, which also drops
// the shared lock).
ShareOpenResult OpenForSharedRead(const std::wstring& path, int* fd);

// Opens (creates or truncates) a file for writing, shared with nobody: -1
// when it cannot be created or someone else has it open under these locks.
int OpenForExclusiveWrite(const std::wstring& path);
