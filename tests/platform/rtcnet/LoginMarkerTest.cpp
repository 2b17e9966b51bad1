// Login connections of one account: the newer login takes over and the
// older one leaves for good, reporting "kicked" once, also when it is the
// one that comes back after a network failure.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "CBrokerSuite.h"
#include "CClient.h"
#include "CRtcNetBroker.h"
#include "KesClock.h"
#include "RtcNetNames.h"

using namespace KesRtcNet;

namespace {

class CClientEventLog : public IClientEvents {
public:
    void OnConnected(bool again) override { _Add(again ? "again" : "connected"); }
    void OnRefused(int reason) override { _Add("refused " + std::to_string(reason)); }
    void OnInterrupted() override { _Add("interrupted"); }
    void OnKicked() override { _Add("kicked"); }
    void OnMessage(const std::string&, const std::string& payload, bool) override {
        _Add("message " + payload);
    }

    // Waits (bounded) until `line` was recorded.
    bool WaitFor(const std::string& line) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return _Count(line) >= 1; });
    }
    // True when `line` is recorded `times` times within `clockMs`.
    bool ComesWithin(const std::string& line, uint64_t clockMs, size_t times = 1) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, KesClock::ToReal(clockMs), [&] { return _Count(line) >= times; });
    }
    size_t Count(const std::string& line) {
        std::lock_guard<std::mutex> guard(m_lock);
        return _Count(line);
    }

private:
    size_t _Count(const std::string& line) const {
        size_t count = 0;
        for (const std::string& entry : m_lines) {
            count += entry == line ? 1 : 0;
        }
        return count;
    }
    void _Add(const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
        }
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

const Account kAccount{kServiceAgoraSignal, "app/1", "teacher.1"};

struct Login {
    Login() : client(ClientConfig{kAccount.UserName(), "token", "", "", true, "", true}, &log) {}
    CClientEventLog log;
    CClient client;
};

class LoginMarkerTest : public kestest::CBrokerSuite<LoginMarkerTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) { broker.AddAccount(kAccount.UserName(), "token"); }

protected:
    void TearDown() override { KesClock::SetScaleForTesting(1); }
};

// The older connection must not come back: after its kick it gets several
// back-off periods (250 ms to 2 s of clock time) to try.
constexpr uint64_t kStaysAwayMs = 8000;

}  // namespace

TEST_F(LoginMarkerTest, TheNewerLoginStaysAndTheOlderIsKickedOnceAndStaysAway) {
    KesClock::SetScaleForTesting(20);
    Login older;
    ASSERT_TRUE(older.client.Open());
    ASSERT_TRUE(older.client.WaitConnected(200000));

    Login newer;
    ASSERT_TRUE(newer.client.Open());
    ASSERT_TRUE(newer.client.WaitConnected(200000));
    ASSERT_TRUE(older.log.WaitFor("kicked"));
    EXPECT_TRUE(older.client.IsKicked());

    EXPECT_FALSE(older.log.ComesWithin("again", kStaysAwayMs));
    EXPECT_FALSE(older.client.IsConnected());
    EXPECT_EQ(older.log.Count("kicked"), 1u);
    EXPECT_EQ(older.log.Count("interrupted"), 0u);

    EXPECT_TRUE(newer.client.IsConnected());
    EXPECT_FALSE(newer.client.IsKicked());
    EXPECT_EQ(newer.log.Count("kicked"), 0u);
    // The newer one still talks to the broker.
    std::string topic = PeerTopic(kAccount, kAccount.account, 'm', kAccount.UserName());
    newer.client.Subscribe(topic);
    EXPECT_EQ(newer.client.Publish(topic, "still here", false), 0);
    EXPECT_TRUE(newer.log.WaitFor("message still here"));
}

TEST_F(LoginMarkerTest, AnOlderLoginComingBackAfterANetworkFailureIsKickedNotTheNewer) {
    KesClock::SetScaleForTesting(20);
    // A connection without markers is never kicked and kicks nobody.
    CClientEventLog plainLog;
    CClient plain(ClientConfig{kAccount.UserName(), "token", "", "", true, "", false}, &plainLog);
    ASSERT_TRUE(plain.Open());
    ASSERT_TRUE(plain.WaitConnected(200000));

    Login older;
    ASSERT_TRUE(older.client.Open());
    ASSERT_TRUE(older.client.WaitConnected(200000));
    // The older one loses its network (2 s at this scale); the newer logs in meanwhile (the
    // takeover it cannot see), and the older comes back into its marker.
    older.client.Drop(40000);
    ASSERT_TRUE(older.log.WaitFor("interrupted"));
    Login newer;
    ASSERT_TRUE(newer.client.Open());
    ASSERT_TRUE(newer.client.WaitConnected(200000));
    ASSERT_TRUE(older.log.WaitFor("kicked"));
    EXPECT_FALSE(older.log.ComesWithin("again", kStaysAwayMs, 2));
    EXPECT_FALSE(older.client.IsConnected());
    EXPECT_EQ(older.log.Count("kicked"), 1u);

    // The newer one then loses its network too and comes back still in.
    ASSERT_TRUE(s_broker->Cut(kAccount.UserName(), 1000));
    ASSERT_TRUE(newer.log.WaitFor("again"));
    ASSERT_TRUE(plainLog.WaitFor("again"));
    EXPECT_FALSE(newer.log.ComesWithin("kicked", kStaysAwayMs));
    EXPECT_TRUE(newer.client.IsConnected());
    EXPECT_EQ(plainLog.Count("kicked"), 0u);
    EXPECT_TRUE(plain.IsConnected());
}
