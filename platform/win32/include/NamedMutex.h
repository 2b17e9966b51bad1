// Mutexes of our Win32 subset. A named mutex is shared by every process of
// the same user: it exists while some process holds a handle to it. It lives
// as a lock file in the user's own runtime folder (see
// KesWin32::GetUserRuntimeFolder); each holding process keeps a shared lock
// on it, so a process that dies lets go of it with no clean-up.
//
// CreateMutexW of a name that exists returns a handle with
// ERROR_ALREADY_EXISTS (and no ownership); the creator may take ownership
// at once. Ownership belongs to a thread and is recursive. Close with
// CloseHandle. Waiting on a mutex handle is not part of this subset: a wait
// fails with ERROR_INVALID_HANDLE.
#pragma once

#include "KesWinDef.h"
#include "KesWinBase.h"

#include "UserRuntimeFolder.h"

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);
