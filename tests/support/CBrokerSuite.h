// A test suite that shares one broker: started once before the suite's
// first test with the accounts the fixture adds in its static
// `AddAccounts(CRtcNetBroker&)`, and stopped after its last test. A fixture
// derives from CBrokerSuite<itself> (or <itself, testing::TestWithParam<T>>).
#pragma once

#include <gtest/gtest.h>

#include "CRtcNetBroker.h"

namespace kestest {

template <typename Self, typename Base = testing::Test>
class CBrokerSuite : public Base {
protected:
    static void SetUpTestSuite() {
        s_broker = new KesRtcNet::CRtcNetBroker();
        Self::AddAccounts(*s_broker);
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }

    static inline KesRtcNet::CRtcNetBroker* s_broker = nullptr;
};

}  // namespace kestest
