// The device check's three device managers over one engine: a dialog that
// opens its lists again (a device plugged in while it shows) creates a
// manager a second time, which must give up the earlier device list.
#include <gtest/gtest.h>

#include "CAgoraAudInputManager.h"
#include "CAgoraCameraManager.h"
#include "CAgoraPlayoutManager.h"
#include "CAgoraEventLog.h"
#include "IAgoraRtcEngine.h"

using namespace agora::rtc;

namespace {

template <typename Manager>
void CreateTwiceThenClose(IRtcEngine* engine) {
    Manager manager;
    ASSERT_TRUE(manager.Create(engine));
    int count = manager.GetDeviceCount();
    ASSERT_TRUE(manager.Create(engine));
    EXPECT_EQ(manager.GetDeviceCount(), count);
    manager.Close();
    EXPECT_EQ(manager.GetDeviceCount(), 0);
    // Created again after closing, and released by the destructor.
    ASSERT_TRUE(manager.Create(engine));
    EXPECT_EQ(manager.GetDeviceCount(), count);
}

}  // namespace

// The leak sanitizer of the test build reports the first list if a second
// creation drops it.
TEST(DeviceManagerTest, CreatingAgainReleasesTheEarlierDeviceList) {
    CAgoraEventLog log;
    IRtcEngine* engine = createAgoraRtcEngine();
    RtcEngineContext context;
    context.eventHandler = &log;
    context.appId = "device-check";
    ASSERT_EQ(engine->initialize(context), 0);
    CreateTwiceThenClose<CAgoraPlayoutManager>(engine);
    CreateTwiceThenClose<CAgoraAudInputManager>(engine);
    CreateTwiceThenClose<CAgoraCameraManager>(engine);
    engine->release();
}
