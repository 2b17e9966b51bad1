// What the file calls of our Win32 subset share over an open descriptor: the
// Win32 error of an errno, a FILETIME as the system's time, and a write of
// every byte. Code that keeps a descriptor of its own (an unpacked file
// written through a stream over it) uses them too, so that its errors and
// times read as the file calls' do.
#pragma once

#include <windows.h>

#include <time.h>

#include "ObjIdl.h"

namespace KesWin32 {

// The Win32 error of an errno from a file call (ERROR_ACCESS_DENIED for any
// not named).
DWORD Win32ErrorOfErrno(int error);

// A FILETIME as a time for utimensat/futimens; null leaves that time as it is
// (UTIME_OMIT).
timespec TimespecOfFileTime(const FILETIME* time);

// Writes every byte to the descriptor (a write cut short by a signal goes
// on): S_OK, or the disk-full error or STG_E_WRITEFAULT with the bytes
// written before the failure in *written (when not null).
HRESULT WriteWhole(int fd, const void* buffer, ULONG count, ULONG* written);

// The stream facts of the open descriptor (size and times; type and mode as
// given): E_POINTER without a place for them, E_FAIL when fstat fails.
HRESULT StatOfDescriptor(int fd, DWORD mode, STATSTG* stat);

}  // namespace KesWin32
