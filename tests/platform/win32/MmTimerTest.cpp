// Multimedia timers: resolution bookkeeping, events stepped one period at a
// time, the kill that waits for a running callback, and the real clock.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "KesClock.h"
#include "MmTimer.h"
#include "MmTimerTesting.h"

namespace {

struct Recorder {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<UINT> ticks;  // ids in firing order
    void Add(UINT id) {
        std::lock_guard<std::mutex> l(lock);
        ticks.push_back(id);
        cv.notify_all();
    }
    size_t Count(UINT id) {
        std::lock_guard<std::mutex> l(lock);
        size_t n = 0;
        for (UINT t : ticks) {
            n += t == id;
        }
        return n;
    }
};

void CALLBACK RecordTick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    reinterpret_cast<Recorder*>(user)->Add(id);
}

struct HeldTimer {
    HeldTimer() { KesMmTimerTesting::Hold(true); }
    ~HeldTimer() { KesMmTimerTesting::Hold(false); }
};

}  // namespace

TEST(MmTimer, CapsAndPeriodsAreCounted) {
    TIMECAPS tc{};
    ASSERT_EQ(timeGetDevCaps(&tc, sizeof(tc)), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(tc.wPeriodMin, 1u);
    EXPECT_GE(tc.wPeriodMax, 1000u);
    EXPECT_EQ(timeGetDevCaps(nullptr, sizeof(tc)), MMRESULT(TIMERR_NOCANDO));
    EXPECT_EQ(timeGetDevCaps(&tc, 2), MMRESULT(TIMERR_NOCANDO));
    KesMmTimerTesting::FailDevCaps(true);
    EXPECT_EQ(timeGetDevCaps(&tc, sizeof(tc)), MMRESULT(TIMERR_NOCANDO));
    KesMmTimerTesting::FailDevCaps(false);

    const int before = KesMmTimerTesting::GetBegunPeriods();
    EXPECT_EQ(timeEndPeriod(7), MMRESULT(TIMERR_NOCANDO));
    EXPECT_EQ(timeBeginPeriod(1), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(timeBeginPeriod(1), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(timeBeginPeriod(0), MMRESULT(TIMERR_NOCANDO));
    EXPECT_EQ(KesMmTimerTesting::GetBegunPeriods(), before + 2);
    EXPECT_EQ(timeEndPeriod(1), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), MMRESULT(TIMERR_NOCANDO));
    EXPECT_EQ(KesMmTimerTesting::GetBegunPeriods(), before);
}

TEST(MmTimer, SteppedEventsFireOncePerPeriodAndTheThreadGoesWithTheLast) {
    HeldTimer hold;
    Recorder rec;
    EXPECT_EQ(timeSetEvent(0, 1, RecordTick, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
    UINT periodic = timeSetEvent(10, 1, RecordTick, reinterpret_cast<DWORD_PTR>(&rec), TIME_PERIODIC);
    UINT once = timeSetEvent(30, 1, RecordTick, reinterpret_cast<DWORD_PTR>(&rec), TIME_ONESHOT);
    ASSERT_NE(periodic, 0u);
    ASSERT_NE(once, 0u);
    EXPECT_TRUE(KesMmTimerTesting::IsThreadAlive());
    KesMmTimerTesting::Step(5);
    EXPECT_EQ(rec.Count(periodic), 0u);
    KesMmTimerTesting::Step(5);
    EXPECT_EQ(rec.Count(periodic), 1u);
    for (int i = 0; i < 4; ++i) {
        KesMmTimerTesting::Step(10);
    }
    EXPECT_EQ(rec.Count(periodic), 5u);
    EXPECT_EQ(rec.Count(once), 1u);
    EXPECT_EQ(KesMmTimerTesting::GetEventCount(), 1);  // the one-shot is gone
    EXPECT_EQ(timeKillEvent(once), MMRESULT(MMSYSERR_INVALPARAM));
    KesMmTimerTesting::Step(50);  // a long step fires every period in it
    EXPECT_EQ(rec.Count(periodic), 10u);
    EXPECT_EQ(timeKillEvent(periodic), MMRESULT(TIMERR_NOERROR));
    EXPECT_FALSE(KesMmTimerTesting::IsThreadAlive());
    KesMmTimerTesting::Step(100);
    EXPECT_EQ(rec.Count(periodic), 10u);
}

namespace {

struct Blocking {
    std::mutex lock;
    std::condition_variable cv;
    bool inside = false, release = false, done = false;
};

void CALLBACK BlockTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* b = reinterpret_cast<Blocking*>(user);
    std::unique_lock<std::mutex> l(b->lock);
    if (b->done) {
        return;
    }
    b->inside = true;
    b->cv.notify_all();
    b->cv.wait(l, [&] { return b->release; });
    b->done = true;
}

struct SelfKill {
    std::atomic<UINT> id{0};
    std::atomic<int> calls{0};
    std::atomic<MMRESULT> result{999};
};

void CALLBACK SelfKillTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* s = reinterpret_cast<SelfKill*>(user);
    ++s->calls;
    s->result = timeKillEvent(s->id);
}

}  // namespace

TEST(MmTimer, KillReturnsOnlyWhenNoCallbackRuns) {
    HeldTimer hold;
    Blocking b;
    UINT id = timeSetEvent(10, 1, BlockTick, reinterpret_cast<DWORD_PTR>(&b), TIME_PERIODIC);
    std::thread stepper([] { KesMmTimerTesting::Step(10); });
    {
        std::unique_lock<std::mutex> l(b.lock);
        ASSERT_TRUE(b.cv.wait_for(l, std::chrono::seconds(10), [&] { return b.inside; }));
    }
    std::atomic<bool> doneWhenKilled{false};
    std::thread killer([&] {
        timeKillEvent(id);
        std::lock_guard<std::mutex> l(b.lock);
        doneWhenKilled = b.done;
    });
    {
        std::lock_guard<std::mutex> l(b.lock);
        b.release = true;
        b.cv.notify_all();
    }
    killer.join();
    stepper.join();
    EXPECT_TRUE(doneWhenKilled);
}

TEST(MmTimer, KillFromInsideItsOwnCallbackReturnsAtOnce) {
    HeldTimer hold;
    SelfKill s;
    s.id = timeSetEvent(10, 1, SelfKillTick, reinterpret_cast<DWORD_PTR>(&s), TIME_PERIODIC);
    KesMmTimerTesting::Step(10);
    KesMmTimerTesting::Step(10);
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(s.result, MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(KesMmTimerTesting::GetEventCount(), 0);
    // The next event gets a fresh thread.
    Recorder rec;
    UINT id = timeSetEvent(10, 1, RecordTick, reinterpret_cast<DWORD_PTR>(&rec), TIME_PERIODIC);
    KesMmTimerTesting::Step(10);
    EXPECT_EQ(rec.Count(id), 1u);
    timeKillEvent(id);
}

TEST(MmTimer, RealTicksOnASpedUpClock) {
    KesClock::SetScaleForTesting(20);
    Recorder rec;
    UINT id = timeSetEvent(10, 1, RecordTick, reinterpret_cast<DWORD_PTR>(&rec), TIME_PERIODIC);
    {
        std::unique_lock<std::mutex> l(rec.lock);
        EXPECT_TRUE(rec.cv.wait_for(l, std::chrono::seconds(20), [&] { return rec.ticks.size() >= 20; }));
    }
    EXPECT_EQ(timeKillEvent(id), MMRESULT(TIMERR_NOERROR));
    KesClock::SetScaleForTesting(1);
    EXPECT_FALSE(KesMmTimerTesting::IsThreadAlive());
}
