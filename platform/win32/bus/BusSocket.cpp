#include "BusSocket.h"

#include <cstdint>
#include <cstring>
#include <sys/time.h>

namespace KesWin32 {
namespace BusSocket {

void SetSocketTimeout(int fd, int option, int seconds) {
    timeval value{};
    value.tv_sec = seconds;
    setsockopt(fd, SOL_SOCKET, option, &value, sizeof(value));
}

bool PeerCredentials(int fd, ucred* cred) {
    socklen_t size = sizeof(*cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &size) == 0 && size == sizeof(*cred);
}

bool ParsePeerName(const char* name, DWORD* pid) {
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr || dot == name || std::strcmp(dot, ".sock") != 0 || dot - name > 10) {
        return false;
    }
    uint64_t value = 0;
    for (const char* p = name; p < dot; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (value == 0 || value > 0xFFFFFFFFull) {
        return false;
    }
    *pid = static_cast<DWORD>(value);
    return true;
}

std::string SocketPath(const std::string& folder, DWORD pid) {
    return folder + "/" + std::to_string(pid) + ".sock";
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof(address->sun_path)) {
        return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace BusSocket
}  // namespace KesWin32
