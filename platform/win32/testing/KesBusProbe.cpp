#include "KesBusProbe.h"

#include "CProcessBus.h"

namespace KesWin32 {

bool IsRemoteWindow(HWND window) {
    return CProcessBus::IsRemote(window);
}

std::string BusFolder() {
    return CProcessBus::Instance().Folder();
}

bool WaitBusWorkersJoined(DWORD realMs) {
    return CProcessBus::Instance().WaitWorkersJoined(realMs);
}

}  // namespace KesWin32
