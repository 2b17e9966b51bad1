// The login life cycle that the signalling stand-ins share, over a real
// mosquitto: the first login, a refusal, attempts that time out, a cut
// connection that comes back or gives up, a newer login elsewhere, and the
// events of a replaced login dropped.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "CBrokerSuite.h"
#include "CEventLines.h"
#include "CLineWaiter.h"
#include "CLoginSession.h"
#include "CRtcNetBroker.h"
#include "RtcNetNames.h"

using namespace KesRtcNet;

namespace {

Account SessionAccountOf(const std::string& uid) {
    return Account{kServiceAgoraSignal, "session", uid};
}

class CSessionLines : public ILoginSessionEvents, public kestest::CEventLines {
public:
    void OnLoggedIn(int attempt) override { Add("logged in " + std::to_string(attempt)); }
    void OnReconnected() override { Add("reconnected"); }
    void OnInterrupted() override { Add("interrupted"); }
    void OnLoginFailed(bool refused) override { Add(refused ? "failed refused" : "failed timed out"); }
    void OnLoggedOut(ELost why) override {
        Add(why == ELost::kRefused ? "out refused" : why == ELost::kGaveUp ? "out gave up" : "out kicked");
    }
    void OnMessage(const std::string&, const std::string& payload) override { Add("message " + payload); }
};

// A session on a loop of its own, driven from the test's thread.
class CSessionUnderTest {
public:
    CSessionUnderTest() : m_session(std::make_unique<CLoginSession>(m_loop, &lines)) {}
    ~CSessionUnderTest() {
        Run([this] { m_session->Close(); });
        m_loop.Stop();
    }
    void Start(const std::string& uid, const std::string& token, uint64_t attemptMs = 30000, int attempts = 1,
               uint64_t giveUpMs = 60000, const std::string& address = std::string()) {
        LoginSessionConfig config = Config(uid, token, attemptMs, attempts, giveUpMs, address);
        Run([this, config] { m_session->Start(config); });
    }
    static LoginSessionConfig Config(const std::string& uid, const std::string& token,
                                     uint64_t attemptMs = 30000, int attempts = 1, uint64_t giveUpMs = 60000,
                                     const std::string& address = std::string()) {
        LoginSessionConfig config;
        config.client.userName = SessionAccountOf(uid).UserName();
        config.client.password = token;
        config.client.loginMarker = true;
        config.client.address = address;
        config.filters.push_back(PeerTopic(SessionAccountOf(uid), uid, 'm', "+"));
        config.attemptMs = attemptMs;
        config.attempts = attempts;
        config.giveUpMs = giveUpMs;
        return config;
    }
    // Runs `task` on the loop and waits for it: every event posted before
    // has been handled then.
    void Run(const std::function<void()>& task) {
        std::promise<void> done;
        m_loop.Post([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }
    CLoginSession& Session() { return *m_session; }
    CSessionLines lines;

private:
    CTaskLoop m_loop;
    std::unique_ptr<CLoginSession> m_session;
};

class LoginSessionTest : public kestest::CBrokerSuite<LoginSessionTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        for (const char* uid : {"1", "2"}) {
            broker.AddAccount(SessionAccountOf(uid).UserName(), std::string("token-") + uid);
        }
    }
};

}  // namespace

TEST_F(LoginSessionTest, ALoginReceivesAndAWrongTokenOrNoBrokerFails) {
    CSessionUnderTest good;
    good.Start("1", "token-1");
    ASSERT_TRUE(good.lines.WaitFor("logged in 1"));
    EXPECT_TRUE(good.Session().IsLoggedIn());
    Account from = SessionAccountOf("2");
    CSessionUnderTest sender;
    sender.Start("2", "token-2");
    ASSERT_TRUE(sender.lines.WaitFor("logged in 1"));
    EXPECT_LT(sender.Session().Publish(PeerTopic(from, "1", 'm', from.UserName()), "hello"), 128);
    EXPECT_TRUE(good.lines.WaitFor("message hello"));

    CSessionUnderTest refused;
    refused.Start("1", "wrong");
    EXPECT_TRUE(refused.lines.WaitFor("failed refused"));
    EXPECT_FALSE(refused.Session().IsOpen());

    // Nobody listens on the port: each attempt times out, then the login.
    CSessionUnderTest unreachable;
    unreachable.Start("1", "token-1", 100, 3, 60000, "127.0.0.1:1");
    EXPECT_TRUE(unreachable.lines.WaitFor("failed timed out"));
    EXPECT_EQ(unreachable.lines.Lines(), std::vector<std::string>{"failed timed out"});
}

TEST_F(LoginSessionTest, ACutConnectionComesBackOrGivesUp) {
    CSessionUnderTest back;
    back.Start("1", "token-1");
    ASSERT_TRUE(back.lines.WaitFor("logged in 1"));
    ASSERT_TRUE(s_broker->Cut(SessionAccountOf("1").UserName(), 300));
    EXPECT_TRUE(back.lines.WaitFor("interrupted"));
    EXPECT_TRUE(back.lines.WaitFor("reconnected"));
    back.Run([] {});
    EXPECT_FALSE(back.lines.Has("out gave up"));

    CSessionUnderTest away;
    away.Start("2", "token-2", 30000, 1, 200);
    ASSERT_TRUE(away.lines.WaitFor("logged in 1"));
    ASSERT_TRUE(s_broker->Cut(SessionAccountOf("2").UserName(), 60000));
    EXPECT_TRUE(away.lines.WaitFor("out gave up"));
    EXPECT_FALSE(away.Session().IsLoggedIn());
    EXPECT_FALSE(away.Session().IsOpen());
}

TEST_F(LoginSessionTest, ANewerLoginKicksAndAReplacedLoginTellsNothing) {
    CSessionUnderTest first, second;
    first.Start("1", "token-1");
    ASSERT_TRUE(first.lines.WaitFor("logged in 1"));
    second.Start("1", "token-1");
    ASSERT_TRUE(second.lines.WaitFor("logged in 1"));
    EXPECT_TRUE(first.lines.WaitFor("out kicked"));
    EXPECT_FALSE(second.lines.Has("out kicked"));

    // A login whose refusal has reached its connection, replaced by a good
    // one before the refusal's event is handled: only the good one is told.
    // Both happen in one task of the loop, so the refusal's event can only
    // be handled after the replacement.
    CSessionUnderTest replaced;
    LoginSessionConfig wrong = replaced.Config("2", "wrong");
    LoginSessionConfig good = replaced.Config("2", "token-2");
    bool refusedFirst = false;
    replaced.Run([&] {
        kestest::CLineWaiter refusal(wrong.client.userName + " refused by the broker");
        replaced.Session().Start(wrong);
        refusedFirst = refusal.Wait(1, 10000);
        replaced.Session().Start(good);
    });
    EXPECT_TRUE(refusedFirst);
    ASSERT_TRUE(replaced.lines.WaitFor("logged in 1"));
    replaced.Run([] {});
    EXPECT_EQ(replaced.lines.Lines(), std::vector<std::string>{"logged in 1"});
}
