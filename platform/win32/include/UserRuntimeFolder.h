// The folder where this user's processes meet: the window bus's sockets
// (CProcessBus) and the lock files of named mutexes (NamedMutex.h) live in
// it. Nobody but this user may open or replace what is in it, so it is used
// only when it is a real folder (no link) that this user owns and nobody
// else can open (mode 0700).
#pragma once

#include "KesWinDef.h"

#include <string>

namespace KesWin32 {

// Creates the folder (0700) when it is missing. False, with a logged error
// naming `who`, when it cannot be made or is not a folder of this user only.
bool MakeUserPrivateFolder(const std::string& path, const char* who);

// The base folder: "kestrin-win32" in $XDG_RUNTIME_DIR when that is a
// private folder of this user, else /tmp/kestrin-win32-<uid>; created when
// missing. KES_RUNTIME_DIR (an absolute path) names another folder under
// the same rules (tests). "" when the folder is not private.
std::string GetUserRuntimeFolder();

}  // namespace KesWin32
