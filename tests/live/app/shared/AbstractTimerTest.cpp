#include "CAbstractTimer.h"

#include <KesClock.h>
#include <CCaptureSink.h>
#include <Loglane.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include "CLineWaiter.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Clock milliseconds allowed on top of a bound for a loaded machine (the
// suite runs under the sanitizers on two cores). The clock runs ten times
// faster than real time here, so this is a tenth of it in real time; under
// ThreadSanitizer a thread's wake-up alone can take longer than that.
#if defined(__SANITIZE_THREAD__)
const uint64_t kSlackMs = 5000;
#else
const uint64_t kSlackMs = 3000;
#endif

class CountingTimer : public CAbstractTimer {
public:
    ~CountingTimer() override { StopAndJoin(); }

    void DoAction() override {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_fired;
        m_firedAt = KesClock::NowMs();
        m_firedOn = std::this_thread::get_id();
        m_changed.notify_all();
        if (m_stopInAction) {
            lock.unlock();
            Stop();
            lock.lock();
        }
        // A long action: holds the thread until the test opens the gate.
        m_changed.wait(lock, [this] { return m_gateOpen; });
    }

    // Waits (clock time) until the action has run `count` times.
    bool WaitFired(int count, uint64_t clockMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, KesClock::ToReal(clockMs), [&] { return m_fired >= count; });
    }
    void SetGate(bool open) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_gateOpen = open;
        m_changed.notify_all();
    }
    int Fired() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_fired;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_fired = 0;
    uint64_t m_firedAt = 0;
    std::thread::id m_firedOn;
    bool m_gateOpen = true;
    bool m_stopInAction = false;
};

using LineWaiter = kestest::CLineWaiter;

// What a long action and the destructor of its timer tell each other; kept
// outside the timer so that it outlives it.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool fired = false;
    bool destroying = false;
    bool open = false;
    std::string seen;
    bool actionEndedBeforeMembersWent = false;
};

// A subclass whose action reads a member of its own after a long wait.
class MemberReadingTimer : public CAbstractTimer {
public:
    explicit MemberReadingTimer(Gate& gate) : m_gate(gate), m_text("Resources/class_over.wav, heap-held") {}
    ~MemberReadingTimer() override {
        {
            std::lock_guard<std::mutex> lock(m_gate.lock);
            m_gate.destroying = true;
        }
        m_gate.changed.notify_all();
        StopAndJoin();
        std::lock_guard<std::mutex> lock(m_gate.lock);
        m_gate.actionEndedBeforeMembersWent = !m_gate.seen.empty();
    }

    void DoAction() override {
        std::unique_lock<std::mutex> lock(m_gate.lock);
        m_gate.fired = true;
        m_gate.changed.notify_all();
        m_gate.changed.wait(lock, [this] { return m_gate.open; });
        m_gate.seen = m_text;
    }

private:
    Gate& m_gate;
    std::string m_text;
};

class AbstractTimerTest : public testing::Test {
protected:
    void SetUp() override { KesClock::SetScaleForTesting(10); }
    void TearDown() override { KesClock::SetScaleForTesting(1); }
};

TEST_F(AbstractTimerTest, FiresOnceOnItsThreadWithinIntervalPlusOnePoll) {
    Loglane::CCaptureSink log;
    LineWaiter completed("timer completed!");
    CountingTimer timer;
    EXPECT_EQ(timer.GetInterval(), -1);
    EXPECT_FALSE(timer.IsRunning());

    timer.SetInterval(1000);
    EXPECT_EQ(timer.GetInterval(), 1000);
    uint64_t start = KesClock::NowMs();
    timer.Start();
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_TRUE(timer.WaitFired(1, 10000));
    EXPECT_GE(timer.m_firedAt - start, 1000u);
    EXPECT_LE(timer.m_firedAt - start, 1000u + 200u + kSlackMs);
    EXPECT_NE(timer.m_firedOn, std::this_thread::get_id());

    ASSERT_TRUE(completed.Wait(1, 10000));
    // After the run: Stop has nothing to wait for.
    uint64_t before = KesClock::NowMs();
    timer.Stop();
    EXPECT_LE(KesClock::NowMs() - before, kSlackMs);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.Fired(), 1);
    EXPECT_TRUE(log.Contains("AbstractTimer::TimerLoopThread: timer started!"));
    EXPECT_TRUE(log.Contains("AbstractTimer::TimerLoopThread: timer completed!"));
}

TEST_F(AbstractTimerTest, StopDuringTheWaitCancelsPromptly) {
    LineWaiter started("timer started!");
    CountingTimer timer;
    timer.SetInterval(600);
    timer.Start();
    ASSERT_TRUE(started.Wait(1, 10000));

    uint64_t before = KesClock::NowMs();
    timer.Stop();
    EXPECT_LE(KesClock::NowMs() - before, 200u + kSlackMs);
    EXPECT_FALSE(timer.IsRunning());
    // Well past the deadline the action still has not run.
    EXPECT_FALSE(timer.WaitFired(1, 1500));
}

TEST_F(AbstractTimerTest, RestartsAfterFiringAndAfterStop) {
    LineWaiter completed("timer completed!");
    CountingTimer timer;
    timer.SetInterval(100);
    timer.Start();
    ASSERT_TRUE(timer.WaitFired(1, 10000));
    ASSERT_TRUE(completed.Wait(1, 10000));

    // The running flag clears just after the last log line: Stop waits for
    // that, then a new start makes a new run.
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    timer.Start();
    ASSERT_TRUE(timer.WaitFired(2, 10000));
    ASSERT_TRUE(completed.Wait(2, 10000));
    timer.Stop();

    timer.SetInterval(60000);
    timer.Start();
    timer.Stop();
    EXPECT_EQ(timer.Fired(), 2);

    timer.SetInterval(0);  // fires at once, without a poll
    uint64_t start = KesClock::NowMs();
    timer.Start();
    ASSERT_TRUE(timer.WaitFired(3, 10000));
    EXPECT_LT(timer.m_firedAt - start, 200u);
}

TEST_F(AbstractTimerTest, WhileRunningSetIntervalAndStartDoNothing) {
    LineWaiter started("timer started!");
    LineWaiter completed("timer completed!");
    CountingTimer timer;
    timer.SetInterval(300);
    timer.Start();
    timer.SetInterval(5);
    EXPECT_EQ(timer.GetInterval(), 300);
    timer.Start();
    timer.Start();
    ASSERT_TRUE(timer.WaitFired(1, 10000));
    ASSERT_TRUE(completed.Wait(1, 10000));
    EXPECT_EQ(started.Count(), 1);
    EXPECT_EQ(timer.Fired(), 1);
}

// An action longer than Stop's 5000 ms wait: Stop gives up, the timer stays
// running, and destroying the timer still waits for its thread.
TEST_F(AbstractTimerTest, LongActionOutlivesStopWaitButNotTheTimer) {
    KesClock::SetScaleForTesting(100);
    auto timer = std::make_unique<CountingTimer>();
    timer->SetGate(false);
    timer->SetInterval(0);
    timer->Start();
    ASSERT_TRUE(timer->WaitFired(1, 60000));

    uint64_t before = KesClock::NowMs();
    timer->Stop();
    EXPECT_GE(KesClock::NowMs() - before, 5000u);
    EXPECT_TRUE(timer->IsRunning());
    timer->Start();  // still running: no second thread

    // The gate opens from another thread, before or while the destructor
    // waits; either way the destructor returns only after the action ended.
    CountingTimer* raw = timer.get();
    std::thread opener([raw] { raw->SetGate(true); });
    timer.reset();
    opener.join();
}

// Destroyed while its action runs past Stop's 5000 ms wait: the subclass's
// members must stay until the action that reads them has ended.
TEST_F(AbstractTimerTest, SubclassMembersOutliveAnActionLongerThanTheStopWait) {
    KesClock::SetScaleForTesting(100);
    Gate gate;
    auto timer = std::make_unique<MemberReadingTimer>(gate);
    timer->SetInterval(0);
    timer->Start();
    {
        std::unique_lock<std::mutex> lock(gate.lock);
        ASSERT_TRUE(gate.changed.wait_for(lock, KesClock::ToReal(60000), [&] { return gate.fired; }));
    }
    std::thread opener([&gate] {
        std::unique_lock<std::mutex> lock(gate.lock);
        gate.changed.wait(lock, [&] { return gate.destroying; });
        // Stop's own wait must run out while the action is still busy.
        const uint64_t until = KesClock::NowMs() + 6000;
        while (KesClock::NowMs() < until) {
            gate.changed.wait_for(lock, KesClock::ToReal(until - KesClock::NowMs()));
        }
        gate.open = true;
        gate.changed.notify_all();
    });
    timer.reset();
    opener.join();
    EXPECT_TRUE(gate.actionEndedBeforeMembersWent);
    EXPECT_EQ(gate.seen, "Resources/class_over.wav, heap-held");
}

TEST_F(AbstractTimerTest, StopFromTheActionDoesNotBlock) {
    LineWaiter completed("timer completed!");
    CountingTimer timer;
    timer.m_stopInAction = true;
    timer.SetInterval(0);
    uint64_t before = KesClock::NowMs();
    timer.Start();
    ASSERT_TRUE(completed.Wait(1, 10000));
    EXPECT_LT(KesClock::NowMs() - before, 5000u);
}

}  // namespace
