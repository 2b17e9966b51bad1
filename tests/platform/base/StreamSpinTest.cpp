// The spin of a thread fed a stream: when it spins, for how long, and how a
// spin that finds its processor taken by another thread stops.
#include "CStreamSpin.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

using KesBase::CStreamSpin;

// Two items `gapNs` apart (the clock runs on meanwhile: nothing is waited
// for); the clock just before the second.
uint64_t TakeTwo(CStreamSpin& spin, uint64_t gapNs) {
    spin.NoteTaken();
    const uint64_t first = CStreamSpin::NowNs();
    while (CStreamSpin::NowNs() - first < gapNs) {
    }
    const uint64_t second = CStreamSpin::NowNs();
    spin.NoteTaken();
    return second;
}

// What a spin fed a stream did: whether its item came, how many looks it
// took (0: no spin ran undisturbed), the clock just before its second item
// and when the spin ended.
struct StreamSpinRun {
    bool came = false;
    int looks = 0;
    uint64_t secondNs = 0;
    uint64_t endedNs = 0;
};

// Spins a fresh spin fed two items 200 us apart with `came` (given the
// look's number, from 1). On a busy machine this thread can be held up
// past the stream's window before its first look or between two looks, or
// find its processor taken during the spin, which then stops and backs off:
// the spin is fed again then (up to 1 000 times) until one looks `minLooks`
// times or more undisturbed.
template <class Came>
StreamSpinRun SpinAfterAStream(int minLooks, Came came) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        CStreamSpin spin;
        StreamSpinRun run;
        run.secondNs = TakeTwo(spin, 200000);
        int counted = 0;
        run.came = spin.Spin([&] { return came(++counted); });
        run.endedNs = CStreamSpin::NowNs();
        if (counted >= minLooks && !spin.BackingOffForTesting()) {
            run.looks = counted;
            return run;
        }
    }
    return StreamSpinRun();
}

TEST(StreamSpin, OnlyAStreamSpinsAndItsSpinEndsAfterTwiceTheGap) {
    CStreamSpin spin;
    int looks = 0;
    auto never = [&] {
        ++looks;
        return false;
    };
    // No item yet, one item, two items further apart than a stream's.
    EXPECT_FALSE(spin.Spin(never));
    spin.NoteTaken();
    EXPECT_FALSE(spin.Spin(never));
    TakeTwo(spin, CStreamSpin::kStreamGapNs + 100000);
    EXPECT_FALSE(spin.Streaming());
    EXPECT_FALSE(spin.Spin(never));
    EXPECT_EQ(0, looks);

    // Two items 200 us apart: a stream; the next item is looked for until
    // 400 us after the second, and one that comes is taken at once.
    const StreamSpinRun nothing = SpinAfterAStream(1, [](int) { return false; });
    const StreamSpinRun third = SpinAfterAStream(3, [](int look) { return look == 3; });
    if (nothing.looks == 0 || third.looks == 0) {
        // Every spin found its processor taken: backing off is what it
        // must do then, and what a whole spin does cannot be seen here.
        GTEST_SKIP() << "no spin ran undisturbed: the machine had no processor to spare";
    }
    EXPECT_FALSE(nothing.came);
    EXPECT_GE(nothing.endedNs - nothing.secondNs, 400000u);
    EXPECT_TRUE(third.came);
    EXPECT_EQ(3, third.looks);
}

TEST(StreamSpin, ASpinThatFindsItsProcessorTakenStopsAndBacksOff) {
    cpu_set_t allowed;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed)) {
        ++cpu;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);

    // A thread on the same processor that, once woken, keeps it 5 ms.
    std::mutex lock;
    std::condition_variable changed;
    bool wake = false;
    std::thread hog([&] {
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return wake; });
        guard.unlock();
        const uint64_t start = CStreamSpin::NowNs();
        while (CStreamSpin::NowNs() - start < 5000000) {
        }
    });

    bool came = true;
    bool woken = false;
    bool backingOff = false;
    auto wakeHog = [&] {
        std::lock_guard<std::mutex> guard(lock);
        wake = true;
        changed.notify_all();
    };
    std::thread spinner([&] {
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
        CStreamSpin spin;
        // On a busy machine this thread can be held up past the stream's
        // window before its spin begins (its first look wakes the hog): the
        // two items are taken again then.
        for (int attempt = 0; attempt < 100 && !woken; ++attempt) {
            TakeTwo(spin, 300000);
            came = spin.Spin([&] {
                if (!woken) {
                    woken = true;
                    wakeHog();
                }
                return false;
            });
        }
        backingOff = spin.BackingOffForTesting();
    });
    spinner.join();
    wakeHog();  // for a spin that never began
    hog.join();
    ASSERT_TRUE(woken);
    EXPECT_FALSE(came);
    EXPECT_TRUE(backingOff);
}

// A jump counts only where no processor is spare; the count of threads ready
// to run comes from the system's load line, and a line that is not one
// counts as no processor spare.
TEST(StreamSpin, ReadsTheThreadsReadyToRunFromTheLoadLine) {
    const struct {
        const char* text;
        int ready;
    } cases[] = {
        {"0.52 0.58 0.59 3/812 4242\n", 3},
        {"12.00 9.10 8.02 17/2048 1", 17},
        {"0.00 0.00 0.00 1/1 7", 1},
        {"", -1},
        {"0.52 0.58 0.59", -1},
        {"0.52 0.58 0.59 3 812 4242", -1},
        {"0.52 0.58 0.59 -3/812 4242", -1},
        {"0.52 0.58 0.59 900/812 4242", -1},
        {"a b c 3/812", -1},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(one.ready, CStreamSpin::ReadyThreads(one.text)) << "\"" << one.text << "\"";
    }
}

}  // namespace
