// The end-of-lesson bell: a one-shot timer of the live client that plays the
// bell of its resources through the media engine holder.
#include "PlayBellTimer.h"

#include "CCaptureSink.h"

#include <KesClock.h>
#include <Loglane.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace {

// Counts log lines as they come, so a test can wait for a timer run's end.
class LineWaiter {
public:
    explicit LineWaiter(std::string text) : m_text(std::move(text)) {
        m_id = Loglane::AddSink([this](Loglane::Level, const std::string& line) {
            if (line.find(m_text) != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_lock);
                ++m_count;
                m_seen.notify_all();
            }
        });
    }
    ~LineWaiter() { Loglane::RemoveSink(m_id); }
    bool Wait(int count, uint64_t clockMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_seen.wait_for(lock, KesClock::ToReal(clockMs), [&] { return m_count >= count; });
    }
    int Count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_count;
    }

private:
    std::string m_text;
    std::mutex m_lock;
    std::condition_variable m_seen;
    int m_count = 0;
    int m_id = 0;
};

class AbstractTimerTest : public testing::Test {
protected:
    void SetUp() override { KesClock::SetScale(10); }
    void TearDown() override { KesClock::SetScale(1); }
};

TEST_F(AbstractTimerTest, PlayBellTimerPlaysTheResourceBellOnItsThread) {
    {
        PlayBellTimer idle;
        const std::wstring& file = idle.GetSoundFile();
        const std::wstring tail = L"/Resources/class_over.wav";
        ASSERT_GE(file.size(), tail.size());
        EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
        EXPECT_EQ(file, PlayBellTimer::GetResourcesDir() + L"class_over.wav");
        idle.SetInterval(60000);
        idle.Start();
    }  // destroyed while waiting: stopped without the bell

    Loglane::CCaptureSink log;
    LineWaiter completed("timer completed!");
    PlayBellTimer bell;
    bell.SetInterval(100);
    bell.Start();
    ASSERT_TRUE(completed.Wait(1, 10000));
    // No media engine here: the holder reports it, the timer carries on.
    EXPECT_TRUE(log.Contains("CMediaEngineHolder::PlayAudioFile"));
    EXPECT_TRUE(log.Contains("PlayBellTimer::DoAction: start play bell"));
}

}  // namespace
