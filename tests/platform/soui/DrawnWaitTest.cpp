// The display thread's sleep between two messages: it waits in GLib's own
// descriptors, so whatever arrives there (work another thread gives GLib, a
// descriptor GLib watches, a message, a send, a timer) ends it, and an idle
// wait costs no processor time.
#include <gtest/gtest.h>

#include <glib-unix.h>
#include <glib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DrawnWindows.h"
#include "WindowThread.h"

namespace {

constexpr UINT kArrived = WM_APP + 41;
constexpr UINT_PTR kBoundTimer = 0x5117;

// Takes messages with GetMessageW, which waits without limit, until
// `count` arrivals are counted; false when a wake that never came ran into
// the bound timer instead.
bool WaitForArrivals(int count, const std::atomic<int>& arrivals, UINT boundMs) {
    SetTimer(nullptr, kBoundTimer, boundMs, nullptr);
    bool inTime = true;
    while (arrivals.load() < count) {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0 ||
            (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == kBoundTimer)) {
            inTime = false;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, kBoundTimer);
    return inTime;
}

// Whether the thread sleeps now (its state in /proc: S).
bool Sleeps(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// A thread that runs one action each time it is asked, once the asking
// thread sleeps (in its wait, as a rule; now and then in something else,
// which the wait must take as well).
class CNudger {
public:
    explicit CNudger(std::function<void()> action)
        : m_action(std::move(action)),
          m_asker(static_cast<pid_t>(syscall(SYS_gettid))),
          m_thread([this] { _Run(); }) {}
    ~CNudger() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void Ask() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_asked;
        }
        m_cv.notify_all();
    }

private:
    void _Run() {
        int done = 0;
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_cv.wait(lock, [&] { return m_stop || m_asked > done; });
            if (m_stop) {
                return;
            }
            ++done;
            lock.unlock();
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (!Sleeps(m_asker) && std::chrono::steady_clock::now() < bound) {
                std::this_thread::yield();
            }
            m_action();
            lock.lock();
        }
    }
    std::function<void()> m_action;
    const pid_t m_asker;
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_stop = false;
    int m_asked = 0;
    std::thread m_thread;
};

gboolean CountIdle(gpointer data) {
    ++*static_cast<std::atomic<int>*>(data);
    return G_SOURCE_REMOVE;
}

gboolean CountReadable(gint fd, GIOCondition, gpointer data) {
    char byte = 0;
    EXPECT_EQ(read(fd, &byte, 1), 1);
    ++*static_cast<std::atomic<int>*>(data);
    return G_SOURCE_CONTINUE;
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

TEST(DrawnMessageWait, WhatArrivesFromAnotherThreadEndsTheDisplayThreadsWait) {
    std::atomic<int> arrivals{0};
    std::vector<int> order;
    WindowHandler handler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == kArrived) {
            order.push_back(static_cast<int>(wParam));
            ++arrivals;
            return 0;
        }
        return std::nullopt;
    };
    HWND window = CreateTestWindow(&handler, L"wait", nullptr, WS_POPUP);
    SetWindowPos(window, nullptr, 10, 10, 120, 90, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(KesDrawnTesting::WaitShown(window));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const guint watch = g_unix_fd_add(pipeFds[0], G_IO_IN, CountReadable, &arrivals);
    const DWORD displayThread = GetCurrentThreadId();

    struct Case {
        const char* what;
        std::function<void()> action;
    };
    int posted = 0;
    const std::vector<Case> cases = {
        // As the display's own code does from other threads: GLib wakes
        // its loop only for the context's owner.
        {"work given to GLib",
         [&] {
             g_idle_add(CountIdle, &arrivals);
             g_main_context_wakeup(nullptr);
         }},
        {"a descriptor GLib watches", [&] { EXPECT_EQ(write(pipeFds[1], "x", 1), 1); }},
        {"a posted message", [&] { PostMessageW(window, kArrived, static_cast<WPARAM>(++posted), 0); }},
        {"a thread message",
         [&] {
             ++arrivals;
             PostThreadMessageW(displayThread, WM_NULL, 0, 0);
         }},
        // A send is handled inside the wait, which goes on: the message
        // posted once it was answered ends it.
        {"a sent message",
         [&] {
             SendMessageW(window, kArrived, static_cast<WPARAM>(++posted), 0);
             PostThreadMessageW(displayThread, WM_NULL, 0, 0);
         }},
    };
    constexpr int kRounds = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        arrivals = 0;
        CNudger nudger(c.action);
        std::vector<double> roundsMs;
        for (int round = 1; round <= kRounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            nudger.Ask();
            ASSERT_TRUE(WaitForArrivals(round, arrivals, 5000)) << "round " << round;
            roundsMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // GLib's own time-outs end a wait now and then (a few times a
        // second): a wake that did not come shows as rounds that last until
        // the next of them (a round whose thread slept elsewhere may pass
        // all the same, hence the median).
        std::sort(roundsMs.begin(), roundsMs.end());
        EXPECT_LT(roundsMs[kRounds / 2], 100.0);
    }
    // Posted and sent messages came one at a time, each in its turn.
    ASSERT_EQ(order.size(), size_t(2 * kRounds));
    for (size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(order[k], static_cast<int>(k + 1));
    }
    g_source_remove(watch);
    close(pipeFds[0]);
    close(pipeFds[1]);
    DestroyWindow(window);
}

TEST(DrawnMessageWait, AnIdleWaitSleepsUntilItsTimerAndCostsNoProcessorTime) {
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND window = CreateTestWindow(&handler, L"idle", nullptr, WS_POPUP);
    SetWindowPos(window, nullptr, 10, 10, 120, 90, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(KesDrawnTesting::WaitShown(window));
    // Whatever the showing left to do is done first.
    KesDrawnTesting::PumpUntil([] { return false; }, 200);
    const UINT_PTR timer = SetTimer(nullptr, 0, 400, nullptr);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
            break;
        }
        DispatchMessageW(&msg);
    }
    const double cpuMs = ThreadCpuMs() - cpuStart;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    KillTimer(nullptr, timer);
    EXPECT_GE(waited, 390);
    // A wait that spun would take most of the 400 ms.
    EXPECT_LT(cpuMs, 40.0) << "waited " << waited << " ms";
    DestroyWindow(window);
}
