/*
 * Lets tests look at the process bus from two sides. The first functions forward to the
 * CProcessBus singleton, while the AskOwnBus functions connect to this process's own socket as a
 * client and exchange one framed request for one answer. Each of those calls opens a connection of
 * its own, and a failed exchange comes back as 0, an empty list or false rather than as an error.
 */
#include "KesBusProbe.h"

#include "BusMessages.h"
#include "CProcessBus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

namespace KesWin32 {

bool IsRemoteWindow(HWND window) {
    return CProcessBus::IsRemote(window);
}

std::string BusFolder() {
    return CProcessBus::Instance().Folder();
}

size_t BusProxyCount() {
    return CProcessBus::Instance().ProxyCountForTesting();
}

bool WaitBusWorkersJoined(DWORD realMs) {
    return CProcessBus::Instance().WaitWorkersJoinedForTesting(realMs);
}

void HoldAnsweredBusWorkers(bool hold) {
    CProcessBus::Instance().HoldAnsweredWorkersForTesting(hold);
}

}  // namespace KesWin32

namespace KesWin32 {

namespace {

template <typename TAnswer>
bool AskOwnBus(const std::string& frame, TAnswer* answer) {
    // The socket is named after the process id, so process 1234 asks 1234.sock in the bus folder.
    std::string path = BusFolder() + "/" + std::to_string(getpid()) + ".sock";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    EBusKind kind{};
    std::vector<uint8_t> body;
    // The chain stops at the first step that fails, so nothing is written to an unconnected
    // socket, and kind and body are parsed only after a whole frame was read.
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              BusWriteAll(fd, frame) && BusReadFrame(fd, &kind, &body);
    if (fd >= 0) {
        close(fd);
    }
    return ok && BusMessages::Parse(kind, body, answer);
}

}  // namespace

uint64_t AskOwnBusFind(LPCWSTR className, LPCWSTR title) {
    BusMessages::FindRequest request;
    // Null and empty are different questions. The flag keeps them apart, since a null name travels
    // as an empty string.
    request.hasClass = className != nullptr;
    request.className = className != nullptr ? className : L"";
    request.hasTitle = title != nullptr;
    request.title = title != nullptr ? title : L"";
    BusMessages::FindAnswer answer;
    return AskOwnBus(BusMessages::Frame(request), &answer) ? answer.window : 0;
}

std::vector<uint64_t> AskOwnBusEnum() {
    BusMessages::EnumAnswer answer;
    // The outcome is not looked at: a connection that fails gives the same empty list as a bus
    // that lists no windows.
    AskOwnBus(BusMessages::Frame(BusMessages::EnumRequest()), &answer);
    return answer.windows;
}

bool AskOwnBusInfo(HWND window) {
    BusMessages::InfoRequest request;
    request.window = reinterpret_cast<uintptr_t>(window);
    BusMessages::InfoAnswer answer;
    // False both when the exchange fails and when the bus answers that the window does not exist.
    return AskOwnBus(BusMessages::Frame(request), &answer) && answer.exists;
}

bool AskOwnBusPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BusMessages::PostRequest request;
    request.window = reinterpret_cast<uintptr_t>(window);
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    BusMessages::PostAnswer answer;
    return AskOwnBus(BusMessages::Frame(request), &answer) && answer.ok;
}

}  // namespace KesWin32
