// OLE of our Win32 subset. The program initialises OLE on its user-interface
// thread but uses no OLE or COM object on this platform, so initialising
// only counts, per thread, as Windows does: S_OK for the first call of a
// thread, S_FALSE for every further one, each to be matched by
// OleUninitialize.
#pragma once

#include "KesWinDef.h"

HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

#ifdef __cplusplus
namespace KesWin32 {
// OleInitialize calls of the calling thread not yet matched by OleUninitialize.
unsigned GetOleInitCount();
}  // namespace KesWin32
#endif
