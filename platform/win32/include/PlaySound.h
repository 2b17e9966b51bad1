// PlaySoundW of our Win32 subset. This machine has no sound output: a file
// sound "plays" when the file can be opened for reading; nothing is heard.
#pragma once

#include "KesWinDef.h"

#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_FILENAME 0x00020000u

// TRUE for SND_FILENAME with a file that can be opened; FALSE otherwise
// (other sources are not kept here). A null sound stops playing: TRUE.
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);
