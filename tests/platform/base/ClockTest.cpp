// The process clock while a test changes its speed under readers on other
// threads.
#include "KesClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

TEST(KesClock, ReadersNeverSeeTheClockRunBackWhileItsSpeedChanges) {
    std::atomic<bool> stop{false};
    std::atomic<int> backwards{0};
    std::atomic<int> started{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            uint64_t last = KesClock::NowMs();
            ++started;
            while (!stop.load()) {
                uint64_t now = KesClock::NowMs();
                if (now < last) {
                    ++backwards;
                }
                last = now;
            }
        });
    }
    while (started.load() < 3) {
        std::this_thread::yield();
    }
    uint64_t before = KesClock::NowMs();
    // Fast and slow in turn: a reader that took the fast speed past the
    // moment the slow one began would read a time that later readers undercut.
    for (int round = 0; round < 5000; ++round) {
        KesClock::SetScaleForTesting(round % 2 == 0 ? 100000 : 1);
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    KesClock::SetScaleForTesting(1);
    EXPECT_EQ(0, backwards.load());
    EXPECT_GE(KesClock::NowMs(), before);
}

}  // namespace
