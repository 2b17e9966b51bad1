// The end-of-lesson bell: a one-shot timer of the live client that plays the
// bell of its resources through the media engine holder.
#include "PlayBellTimer.h"

#include "CCaptureSink.h"

#include <KesClock.h>
#include <Loglane.h>
#include <gtest/gtest.h>

#include "CLineWaiter.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace {

using LineWaiter = kestest::CLineWaiter;

class AbstractTimerTest : public testing::Test {
protected:
    void SetUp() override { KesClock::SetScaleForTesting(10); }
    void TearDown() override { KesClock::SetScaleForTesting(1); }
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
