// A task handed over by RunOrPost is one of the loop's tasks: run at once on
// the caller's thread only when the loop has nothing else to do, queued in
// order behind what is running or waiting otherwise, and never beside
// another task of the loop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CTaskLoop.h"

using namespace KesRtcNet;

namespace {

// A gate that a task waits at until the test opens it.
class CGate {
public:
    void Open() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// The order in which tasks ran, and whether one ran beside another.
class CRecord {
public:
    void Begin(const std::string& name) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_overlap = m_overlap || m_running;
        m_running = true;
        m_order.push_back(name);
    }
    void End() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
        m_changed.notify_all();
    }
    std::vector<std::string> WaitFor(size_t count) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_order.size() >= count && !m_running; });
        return m_order;
    }
    bool Overlapped() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_overlap;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_order;
    bool m_running = false;
    bool m_overlap = false;
};

}  // namespace

TEST(TaskLoopTest, AHandedOverTaskRunsOnTheCallerOnlyWhenTheLoopIsIdle) {
    CTaskLoop loop;
    std::thread::id ranOn;
    bool loopThreadInside = false;
    ASSERT_TRUE(loop.RunOrPost([&] {
        ranOn = std::this_thread::get_id();
        loopThreadInside = loop.IsLoopThread();
    }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(loopThreadInside);
    EXPECT_FALSE(loop.IsLoopThread());

    // Busy: queued behind the running task and the one posted before it.
    CRecord record;
    CGate gate;
    loop.Post([&] {
        record.Begin("running");
        gate.Wait();
        record.End();
    });
    loop.Post([&] {
        record.Begin("posted");
        record.End();
    });
    std::thread::id handedOn;
    ASSERT_TRUE(loop.RunOrPost([&] {
        record.Begin("handed");
        handedOn = std::this_thread::get_id();
        record.End();
    }));
    gate.Open();
    EXPECT_EQ(record.WaitFor(3), (std::vector<std::string>{"running", "posted", "handed"}));
    EXPECT_NE(handedOn, std::this_thread::get_id());
    EXPECT_FALSE(record.Overlapped());

    loop.Stop();
    EXPECT_FALSE(loop.RunOrPost([] {}));
}

TEST(TaskLoopTest, TheLoopWaitsForAHandedOverTaskBeforeItsNextAndBeforeItStops) {
    CRecord record;
    CGate gate;
    std::thread caller;
    {
        CTaskLoop loop;
        CGate started;
        caller = std::thread([&] {
            loop.RunOrPost([&] {
                record.Begin("handed");
                started.Open();
                gate.Wait();
                record.End();
            });
        });
        started.Wait();
        loop.Post([&] {
            record.Begin("posted");
            record.End();
        });
        // The loop's thread may try the posted task now; it must wait.
        gate.Open();
        loop.Stop();
        EXPECT_EQ(record.WaitFor(2), (std::vector<std::string>{"handed", "posted"}));
    }
    caller.join();
    EXPECT_FALSE(record.Overlapped());
}
