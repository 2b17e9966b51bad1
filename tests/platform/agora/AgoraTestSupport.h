// One broker for the suite, with three accounts of one application, and a
// participant: an engine of its own with an event log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AgoraAccounts.h"
#include "CAgoraEventLog.h"
#include "CRtcNetBroker.h"
#include "IAgoraRtcEngine.h"

extern const char* const kAppId;

class AgoraTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;
    static std::string Token(unsigned int uid) { return "token-" + std::to_string(uid); }
    // Writes a machine-facts file and points KES_MACHINE_FACTS at it.
    std::string WriteFacts(const std::string& json);

    static KesRtcNet::CRtcNetBroker* s_broker;
    std::string m_factsPath;
};

struct Peer {
    Peer();
    ~Peer();
    // Joins with the uid's own token (or `token`) and waits for the join.
    bool Join(unsigned int uid, const std::string& channel, const char* token = nullptr);

    CAgoraEventLog log;
    agora::rtc::IRtcEngine* engine = nullptr;
};
