// OLE initialisation of our Win32 subset: a count per thread.
#include "Ole.h"

#include <windows.h>

namespace {
thread_local unsigned t_oleInitCount = 0;
}  // namespace

HRESULT OleInitialize(LPVOID /*reserved*/) {
    return t_oleInitCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
    // An unmatched call does nothing, as on Windows.
    if (t_oleInitCount > 0) {
        --t_oleInitCount;
    }
}

namespace KesWin32 {

unsigned GetOleInitCount() {
    return t_oleInitCount;
}

}  // namespace KesWin32
