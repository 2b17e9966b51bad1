// Our own small Win32 subset for this platform: only the names that the
// program's code uses, with the semantics that code expects. Grown as more of
// the program is built. This header gives every name of the subset; each
// themed header below can also be included alone.
#pragma once

#include "KesWinDef.h"

// The rest of the subset: kernel objects, threads, waits, modules and errors;
// then windows, messages and timers.
#include "KesWinBase.h"
#include "KesWinUser.h"
#include "KesWinInput.h"
#include "KesWinMouse.h"
#include "KesWinHook.h"

// The other stand-ins of the Win32 subset, so that <windows.h> gives every
// Win32 name the program uses.
#include "Guid.h"
#include "MachineFacts.h"
#include "Registry.h"
#include "ShellFolders.h"
#include "ShellOpen.h"
#include "PrivateProfile.h"
#include "Process.h"
#include "FileApi.h"
#include "NamedMutex.h"
#include "ShellFileInfo.h"
#include "CurrentDirectory.h"
#include "Ole.h"
#include "Power.h"
#include "PropertyStore.h"
#include "CodePage.h"
#include "CommandLine.h"
#include "SystemProbes.h"
#include "FileVersion.h"
#include "OleAuto.h"
#include "ObjIdl.h"
#include "ShellApi.h"
#include "KesWinDisplay.h"
