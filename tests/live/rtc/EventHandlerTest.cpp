// The event handler hands every event to a real window on its own thread,
// which frees the record; records nobody takes are freed by the handler
// (LeakSanitizer checks every path).
#include <gtest/gtest.h>

#include "CAGEngineEventHandler.h"
#include "MediaEventWindow.h"

using namespace agora::rtc;

TEST(EventHandlerTest, EventsReachTheWindowAsMessagesWithTheirRecords) {
    CMediaEventWindow window;
    CAGEngineEventHandler handler;
    handler.SetNotifyWnd(window.Window());
    handler.onJoinChannelSuccess("room", 7, 10);
    handler.onUserJoined(8, 0);
    handler.onUserOffline(8, USER_OFFLINE_DROPPED);
    handler.onError(109, nullptr);
    handler.onUserMuteVideo(8, true);
    handler.onUserMuteAudio(8, false);
    AudioVolumeInfo speakers[2] = {{0, 10}, {8, 20}};
    handler.onAudioVolumeIndication(speakers, 0, 99);  // nobody speaks: nothing posted
    handler.onAudioVolumeIndication(speakers, 2, 20);
    handler.onApiCallExecuted(0, std::string(300, 'a').c_str(), "result");
    handler.onLastmileQuality(3);
    RtcStats stats{};
    handler.onLeaveChannel(stats);
    handler.onVideoDeviceStateChanged("cam", 1, 2);
    handler.onConnectionInterrupted();  // ignored
    handler.onConnectionLost();
    ASSERT_TRUE(window.WaitFor("1561"));
    std::vector<std::string> expected = {"1537 7",   "1553 8",   "1554 8 1", "1539 109 -",
                                         "1556 8 1", "1555 8 0", "1544 2",   "1568 " + std::string(127, 'a'),
                                         "1569 3",   "1545",     "1563",     "1561"};
    EXPECT_EQ(window.Lines(), expected);
}

TEST(EventHandlerTest, WithoutAWindowOrWithADestroyedOneRecordsAreFreed) {
    CAGEngineEventHandler handler;
    handler.onJoinChannelSuccess("room", 7, 10);  // no window: freed here
    CMediaEventWindow window;
    handler.SetNotifyWnd(window.Window());
    window.Destroy();
    // The window is gone: the post fails and the record is freed.
    handler.onUserJoined(8, 0);
    handler.onError(1, "gone");
    EXPECT_EQ(window.Count("1553 8"), 0);
}
