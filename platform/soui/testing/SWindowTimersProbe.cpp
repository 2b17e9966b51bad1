#include "SWindowTimersProbe.h"

#include <atomic>
#include <mutex>

#include "SWindowTimers.h"

namespace SOUI {

namespace {

std::atomic<int> g_alive{0};

void OnAlive(int alive) {
    g_alive = alive;
}

}  // namespace

int CountWindowTimers() {
    // The gauge reports the number when installed and after every change, so
    // once installed it always holds the current number.
    static std::once_flag installed;
    std::call_once(installed, [] { SWindowTimers::SetAliveObserver(&OnAlive); });
    return g_alive;
}

}  // namespace SOUI
