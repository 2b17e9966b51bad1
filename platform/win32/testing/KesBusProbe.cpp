#include "KesBusProbe.h"

#include <windows.h>

#include "CProcessBus.h"

namespace KesWin32 {

bool IsRemoteWindow(HWND window) {
    return CProcessBus::IsRemote(window);
}

}  // namespace KesWin32
