#include "CCloseSignalWatcher.h"

#include <windows.h>

#include "CWindowTable.h"
#include "Loglane.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace KesWin32 {

namespace {

int g_writeFd = -1;

}  // namespace

void CCloseSignalWatcher::Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            Loglane::ErrorLog("CCloseSignalWatcher::Install: pipe failed, errno %d", errno);
            return;
        }
        // A full pipe must never block the handler.
        fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        g_writeFd = fds[1];
        std::thread(&CCloseSignalWatcher::_Watch, fds[0]).detach();
        struct sigaction action {};
        action.sa_handler = &CCloseSignalWatcher::_OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    });
}

void CCloseSignalWatcher::_OnSignal(int signalNumber) {
    int savedErrno = errno;
    unsigned char byte = static_cast<unsigned char>(signalNumber);
    ssize_t written = write(g_writeFd, &byte, 1);
    (void)written;
    errno = savedErrno;
}

void CCloseSignalWatcher::_Watch(int readFd) {
    for (;;) {
        unsigned char byte = 0;
        ssize_t got = read(readFd, &byte, 1);
        if (got == 1) {
            _CloseWindows(byte);
        } else if (got == 0 || (got < 0 && errno != EINTR)) {
            return;
        }
    }
}

void CCloseSignalWatcher::_CloseWindows(int signalNumber) {
    std::vector<HWND> targets;
    std::vector<HWND> all;
    for (const auto& window : CWindowTable::Instance().TopLevel()) {
        all.push_back(window->handle);
        if (IsWindowVisible(window->handle)) {
            targets.push_back(window->handle);
        }
    }
    if (targets.empty()) {
        targets = all;
    }
    if (targets.empty()) {
        // Nobody to ask: end the way the signal ends a program by default.
        Loglane::InfoLog("CCloseSignalWatcher: signal %d with no window, ending the process", signalNumber);
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    Loglane::InfoLog("CCloseSignalWatcher: signal %d, closing %zu window(s)", signalNumber, targets.size());
    for (HWND window : targets) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

}  // namespace KesWin32
