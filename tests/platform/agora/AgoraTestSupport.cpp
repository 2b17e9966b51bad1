/*
 * Starts one broker for the whole suite, with accounts for uids 1 to 3, and undoes a test's clock
 * scale and machine-facts setting after it. A Peer is an engine reporting to its own log, and Join
 * combines the two: it asks the engine, then waits for the event.
 */
#include "AgoraTestSupport.h"

#include <cstdlib>
#include <fstream>

#include "KesClock.h"

const char* const kAppId = "app-1.test";

KesRtcNet::CRtcNetBroker* AgoraTest::s_broker = nullptr;

void AgoraTest::SetUpTestSuite() {
    s_broker = new KesRtcNet::CRtcNetBroker();
    for (unsigned int uid : {1u, 2u, 3u}) {
        ASSERT_TRUE(AddAgoraAccount(*s_broker, kAppId, uid, Token(uid)));
    }
    ASSERT_TRUE(s_broker->Start());
}

void AgoraTest::TearDownTestSuite() {
    delete s_broker;
    s_broker = nullptr;
}

void AgoraTest::TearDown() {
    KesClock::SetScaleForTesting(1);
    // The variable belongs to the process, so without this the next test would see this one's
    // devices.
    unsetenv("KES_MACHINE_FACTS");
    if (!m_factsPath.empty()) {
        remove(m_factsPath.c_str());
    }
}

std::string AgoraTest::WriteFacts(const std::string& json) {
    m_factsPath = s_broker->Folder() + "/facts-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    std::ofstream(m_factsPath) << json;
    setenv("KES_MACHINE_FACTS", m_factsPath.c_str(), 1);
    return m_factsPath;
}

Peer::Peer() {
    engine = createAgoraRtcEngine();
    agora::rtc::RtcEngineContext context;
    context.eventHandler = &log;
    context.appId = kAppId;
    engine->initialize(context);
}

Peer::~Peer() {
    engine->release();
}

bool Peer::Join(unsigned int uid, const std::string& channel, const char* token) {
    std::string own = "token-" + std::to_string(uid);
    // A return of 0 only means the request was accepted; a refused token shows up later, as an
    // event.
    if (engine->joinChannel(token != nullptr ? token : own.c_str(), channel.c_str(), nullptr, uid) != 0) {
        return false;
    }
    return log.WaitFor("join " + std::to_string(uid));
}
