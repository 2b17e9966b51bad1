// A connection hands what it read to its owner without holding its socket:
// a text sent from another thread while the owner is still busy with the
// last message (the next text of a stream, sent while the network thread
// hands over the last one's answer or own copy) leaves at once instead of
// waiting until the owner's callback returns.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "CBrokerSuite.h"
#include "CClient.h"
#include "CRtcNetBroker.h"
#include "RtcNetNames.h"

using namespace KesRtcNet;

namespace {

constexpr auto kDeliveryWait = std::chrono::seconds(10);

const Account kSender{kServiceAgoraSignal, "send", "1"};
const Account kReceiver{kServiceAgoraSignal, "send", "2"};

ClientConfig Config(const Account& account) {
    ClientConfig config;
    config.userName = account.UserName();
    config.password = "token";
    return config;
}

// Records the texts and the connection; a text "hold" keeps the network
// thread inside the callback until Release.
class COwner : public IClientEvents {
public:
    void OnConnected(bool) override { _Add("connected"); }
    void OnMessage(const std::string&, const std::string& payload, bool retained) override {
        if (retained) {
            return;
        }
        _Add(payload);
        if (payload == "hold") {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait_for(guard, std::chrono::seconds(60), [this] { return m_released; });
        }
    }
    bool WaitFor(const std::string& line) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kDeliveryWait, [&] { return m_lines.count(line) != 0; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    void _Add(const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.insert(line);
        }
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::set<std::string> m_lines;
    bool m_released = false;
};

// Lets a held callback go before the connections close (Close joins the
// network thread).
struct ReleaseOnExit {
    COwner& owner;
    ~ReleaseOnExit() { owner.Release(); }
};

class SendDuringDeliveryTest : public kestest::CBrokerSuite<SendDuringDeliveryTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        broker.AddAccount(kSender.UserName(), "token");
        broker.AddAccount(kReceiver.UserName(), "token");
    }
};

}  // namespace

TEST_F(SendDuringDeliveryTest, ATextSentWhileTheOwnerHandlesAMessageLeavesAtOnce) {
    COwner senderOwner, receiverOwner;
    CClient sender(Config(kSender), &senderOwner);
    CClient receiver(Config(kReceiver), &receiverOwner);
    ReleaseOnExit release{senderOwner};
    sender.Subscribe(PeerTopic(kSender, kSender.account, 'm', "+"));
    receiver.Subscribe(PeerTopic(kReceiver, kReceiver.account, 'm', "+"));
    ASSERT_TRUE(sender.Open());
    ASSERT_TRUE(receiver.Open());
    ASSERT_TRUE(senderOwner.WaitFor("connected"));
    ASSERT_TRUE(receiverOwner.WaitFor("connected"));

    // The sender's network thread stays inside its owner's callback.
    ASSERT_EQ(
        receiver.Publish(PeerTopic(kReceiver, kSender.account, 'm', kReceiver.UserName()), "hold", false), 0);
    ASSERT_TRUE(senderOwner.WaitFor("hold"));

    ASSERT_TRUE(sender.PublishAsync(PeerTopic(kSender, kReceiver.account, 'm', kSender.UserName()),
                                    "meanwhile", false));
    EXPECT_TRUE(receiverOwner.WaitFor("meanwhile")) << "the text waited for the owner's callback";
}
