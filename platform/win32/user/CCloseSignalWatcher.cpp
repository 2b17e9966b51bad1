/*
 * Carries SIGINT and SIGTERM from the handler through a pipe to a detached thread, which picks
 * where each goes: the newest open question, else the main window, else the top-level windows,
 * else the default end of the process. The lock in Targets guards what the UI and watching threads
 * share. Each WM_CLOSE posted for a signal is noted there; CCloseDispatch takes the note back at
 * dispatch and raises a thread-local depth, by which AddAnswer recognises a question opened by
 * that close.
 */
#include "CCloseSignalWatcher.h"

#include <windows.h>

#include "CWindowTable.h"
#include "Loglane.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <vector>
#include <unistd.h>

namespace KesWin32 {

namespace {

// Written once, before the handlers are installed, so the handler can read it without a lock.
int g_writeFd = -1;

struct Answer {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What a signal goes to; read by the watching thread, set by the UI thread.
struct Targets {
    std::mutex lock;
    HWND mainWindow = nullptr;
    std::vector<Answer> answers;  // newest last
    // WM_CLOSE posted by a signal and not dispatched yet, per window.
    std::vector<HWND> signalCloses;
};

// Depth of signal-posted WM_CLOSE dispatches running on this thread.
thread_local int t_signalCloseDepth = 0;

// Never freed, so the detached watching thread can still use it while static objects are destroyed
// at exit.
Targets& SignalTargets() {
    static Targets* targets = new Targets();
    return *targets;
}

}  // namespace

void CCloseSignalWatcher::Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        int fds[2];
        // Without a pipe no handler is installed and the signals keep their earlier effect;
        // call_once does not try again.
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
        // Lets restartable system calls that a signal interrupts go on instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    });
}

void CCloseSignalWatcher::_OnSignal(int signalNumber) {
    // write may change errno, which the interrupted code may be about to read.
    int savedErrno = errno;
    unsigned char byte = static_cast<unsigned char>(signalNumber);
    // When the pipe is full the byte is dropped; earlier signals are then still waiting to be
    // read.
    ssize_t written = write(g_writeFd, &byte, 1);
    (void)written;
    errno = savedErrno;
}

void CCloseSignalWatcher::_Watch(int readFd) {
    for (;;) {
        unsigned char byte = 0;
        ssize_t got = read(readFd, &byte, 1);
        if (got == 1) {
            // One byte is one signal, for example 2 for SIGINT or 15 for SIGTERM.
            _CloseWindows(byte);
        } else if (got == 0 || (got < 0 && errno != EINTR)) {
            return;
        }
    }
}

void CCloseSignalWatcher::SetMainWindow(HWND window) {
    Targets& targets = SignalTargets();
    std::lock_guard<std::mutex> guard(targets.lock);
    targets.mainWindow = window;
}

void CCloseSignalWatcher::AddAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr) {
        return;
    }
    // The answer is posted and not stored, so a later signal does not find this question in the
    // list.
    if (t_signalCloseDepth > 0) {
        Loglane::InfoLog("CCloseSignalWatcher: the question opened by the signal's close is answered");
        PostMessageW(window, message, wParam, lParam);
        return;
    }
    // Keeps one entry per window and makes it the newest. It must run before the guard below,
    // since it takes the same non-recursive lock.
    RemoveAnswer(window);
    Targets& targets = SignalTargets();
    std::lock_guard<std::mutex> guard(targets.lock);
    targets.answers.push_back(Answer{window, message, wParam, lParam});
}

void CCloseSignalWatcher::RemoveAnswer(HWND window) {
    Targets& targets = SignalTargets();
    std::lock_guard<std::mutex> guard(targets.lock);
    auto& answers = targets.answers;
    answers.erase(std::remove_if(answers.begin(), answers.end(),
                                 [window](const Answer& answer) { return answer.window == window; }),
                  answers.end());
}

void CCloseSignalWatcher::_CloseWindows(int signalNumber) {
    HWND mainWindow = nullptr;
    Answer answer{nullptr, 0, 0, 0};
    {
        Targets& targets = SignalTargets();
        std::lock_guard<std::mutex> guard(targets.lock);
        // An open question takes the signal as its answer; questions whose
        // window went without being taken off are dropped here.
        while (!targets.answers.empty() && !IsWindow(targets.answers.back().window)) {
            targets.answers.pop_back();
        }
        if (!targets.answers.empty()) {
            // The entry stays until RemoveAnswer, so a second signal posts the answer again. With
            // a live question A under a dead B, B is dropped and A answers.
            answer = targets.answers.back();
        } else if (targets.mainWindow != nullptr && IsWindow(targets.mainWindow)) {
            mainWindow = targets.mainWindow;
        }
    }
    if (answer.window != nullptr) {
        Loglane::InfoLog("CCloseSignalWatcher: signal %d answers the open question", signalNumber);
        PostMessageW(answer.window, answer.message, answer.wParam, answer.lParam);
        return;
    }
    if (mainWindow != nullptr) {
        Loglane::InfoLog("CCloseSignalWatcher: signal %d, closing the main window", signalNumber);
        {
            Targets& targets = SignalTargets();
            std::lock_guard<std::mutex> guard(targets.lock);
            // Noted before the post, as the UI thread may dispatch the WM_CLOSE at once and must
            // find the note. Two signals leave two notes.
            targets.signalCloses.push_back(mainWindow);
        }
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
        return;
    }
    std::vector<HWND> targets;
    std::vector<HWND> all;
    for (const auto& window : CWindowTable::Instance().TopLevel()) {
        all.push_back(window->handle);
        // Hidden windows are asked only when none is visible: with two visible and one hidden, two
        // get WM_CLOSE.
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
        // The default action must be back before raise; otherwise the handler would write the
        // signal into the pipe again and the process would not end.
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    Loglane::InfoLog("CCloseSignalWatcher: signal %d, closing %zu window(s)", signalNumber, targets.size());
    {
        Targets& signalTargets = SignalTargets();
        std::lock_guard<std::mutex> guard(signalTargets.lock);
        signalTargets.signalCloses.insert(signalTargets.signalCloses.end(), targets.begin(), targets.end());
    }
    for (HWND window : targets) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

CCloseSignalWatcher::CCloseDispatch::CCloseDispatch(HWND window, UINT message) {
    if (message != WM_CLOSE) {
        return;
    }
    Targets& targets = SignalTargets();
    std::lock_guard<std::mutex> guard(targets.lock);
    auto found = std::find(targets.signalCloses.begin(), targets.signalCloses.end(), window);
    if (found != targets.signalCloses.end()) {
        // Takes one note only, so a second signal's close still finds its own.
        targets.signalCloses.erase(found);
        m_bySignal = true;
        // A count rather than a flag, because a dispatch can run inside another on the same
        // thread.
        ++t_signalCloseDepth;
    }
}

CCloseSignalWatcher::CCloseDispatch::~CCloseDispatch() {
    // Only a scope that raised the depth lowers it, which keeps the count balanced for closes that
    // no signal posted.
    if (m_bySignal) {
        --t_signalCloseDepth;
    }
}

}  // namespace KesWin32
