// The local sockets of the window bus: names, addresses, peer credentials
// and time-outs.
#pragma once

#include <windows.h>

#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace KesWin32 {
namespace BusSocket {

// A peer that takes longer than this to answer a lookup is treated as gone;
// lookups never wait on a window procedure, so a live peer answers at once.
const int kQueryTimeoutSeconds = 5;

void SetSocketTimeout(int fd, int option, int seconds);
bool PeerCredentials(int fd, ucred* cred);
// "<pid>.sock" -> pid.
bool ParsePeerName(const char* name, DWORD* pid);
std::string SocketPath(const std::string& folder, DWORD pid);
bool FillAddress(const std::string& path, sockaddr_un* address);

}  // namespace BusSocket
}  // namespace KesWin32
