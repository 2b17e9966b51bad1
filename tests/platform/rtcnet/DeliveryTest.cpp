// Every text whose sender got the broker's success code arrives once and in
// order, on each kind of channel the signalling stand-ins use (a room of
// the signalling service, a chat room, a team read by the login
// connection), also when the broker goes away in the middle: what is sent
// then is refused at once instead of being queued and delivered before the
// receivers are back.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CBrokerSuite.h"
#include "CClient.h"
#include "CRoom.h"
#include "CRtcNetBroker.h"
#include "RtcNetNames.h"

using namespace KesRtcNet;

namespace {

constexpr int kTexts = 10000;
constexpr int kOutageTexts = 20;
constexpr auto kWait = std::chrono::seconds(60);

// What one side saw: the numbers of the texts and its reconnections.
class CSide : public IRoomEvents, public IClientEvents {
public:
    void OnRoomJoined(bool again) override { _Connected(again); }
    void OnConnected(bool again) override { _Connected(again); }
    void OnRoomMessage(const Account&, const std::string& text) override { _Text(text); }
    void OnMessage(const std::string&, const std::string& payload, bool retained) override {
        if (!retained) {
            _Text(payload);
        }
    }
    bool WaitConnected(int count) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kWait, [&] { return m_connections >= count; });
    }
    // Waits until the text numbered `last` came, or the time is up.
    bool WaitFor(int last) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kWait, [&] { return m_seen.count(last) != 0; });
    }
    std::vector<int> Texts() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_texts;
    }

private:
    void _Connected(bool) {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_connections;
        m_changed.notify_all();
    }
    void _Text(const std::string& text) {
        if (text.compare(0, 1, "t") != 0) {
            return;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        int number = std::stoi(text.substr(1));
        m_texts.push_back(number);
        m_seen.insert(number);
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_connections = 0;
    std::vector<int> m_texts;
    std::set<int> m_seen;
};

// A sender and a receiver on one kind of channel.
class IChannel {
public:
    virtual ~IChannel() = default;
    virtual bool Open() = 0;
    virtual int Send(const std::string& text) = 0;
    CSide sender, receiver;
};

Account AccountOf(char service, const std::string& uid) {
    return Account{service, "delivery", uid};
}

class CRoomChannel : public IChannel {
public:
    CRoomChannel(char service, const std::string& room)
        : m_from(AccountOf(service, "1"), "token-1", room, &sender),
          m_to(AccountOf(service, "2"), "token-2", room, &receiver) {}
    bool Open() override { return m_from.Join("from") && m_to.Join("to"); }
    int Send(const std::string& text) override { return m_from.SendMessage(text); }

private:
    CRoom m_from, m_to;
};

// Teams are read by the login connection from every team scope of the
// application.
class CTeamChannel : public IChannel {
public:
    CTeamChannel() : m_from(Config("1"), &sender), m_to(Config("2"), &receiver) {
        m_to.Subscribe("kes/" + AccountOf(kServiceNim, "2").ServiceLevel() + "/+/" + kTeamMessageKind + "/+");
    }
    ~CTeamChannel() override {
        m_from.Close();
        m_to.Close();
    }
    bool Open() override { return m_from.Open() && m_to.Open(); }
    int Send(const std::string& text) override {
        Account self = AccountOf(kServiceNim, "1");
        return m_from.Publish(RoomTopic(self, "team-99", kTeamMessageKind, self.UserName()), text, false);
    }

private:
    static ClientConfig Config(const std::string& uid) {
        ClientConfig config;
        config.userName = AccountOf(kServiceNim, uid).UserName();
        config.password = "token-" + uid;
        config.loginMarker = true;
        return config;
    }
    CClient m_from, m_to;
};

class DeliveryTest : public kestest::CBrokerSuite<DeliveryTest, testing::TestWithParam<const char*>> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        for (char service : {kServiceAgoraSignal, kServiceNim}) {
            for (const char* uid : {"1", "2"}) {
                broker.AddAccount(AccountOf(service, uid).UserName(), std::string("token-") + uid);
            }
        }
    }

protected:
    static std::unique_ptr<IChannel> Channel(const std::string& kind) {
        if (kind == "agora-sig") {
            return std::make_unique<CRoomChannel>(kServiceAgoraSignal, "lesson");
        }
        if (kind == "nim-room") {
            return std::make_unique<CRoomChannel>(kServiceNim, "room-4242");
        }
        return std::make_unique<CTeamChannel>();
    }
};

}  // namespace

TEST_P(DeliveryTest, EveryAcceptedTextArrivesOnceInOrderAcrossABrokerRestart) {
    std::unique_ptr<IChannel> channel = Channel(GetParam());
    ASSERT_TRUE(channel->Open());
    ASSERT_TRUE(channel->sender.WaitConnected(1));
    ASSERT_TRUE(channel->receiver.WaitConnected(1));

    std::vector<int> accepted;
    int number = 0;
    auto send = [&](int count) {
        for (int end = number + count; number < end; ++number) {
            int reason = channel->Send("t" + std::to_string(number));
            if (reason >= 0 && reason < 128) {
                accepted.push_back(number);
            }
        }
    };
    send(kTexts / 2);
    ASSERT_EQ(accepted.size(), static_cast<size_t>(kTexts / 2));
    ASSERT_TRUE(channel->receiver.WaitFor(accepted.back()));

    s_broker->Stop();
    size_t before = accepted.size();
    send(kOutageTexts);
    EXPECT_EQ(accepted.size(), before) << "a text was accepted with no broker";
    ASSERT_TRUE(s_broker->Restart());
    ASSERT_TRUE(channel->sender.WaitConnected(2));
    ASSERT_TRUE(channel->receiver.WaitConnected(2));

    send(kTexts - number);
    ASSERT_GT(accepted.size(), before);
    ASSERT_TRUE(channel->receiver.WaitFor(accepted.back()));

    // Texts refused during the outage may still come (the client library
    // sends them again); the accepted ones come once each, in order.
    std::vector<int> received = channel->receiver.Texts();
    std::set<int> acceptedSet(accepted.begin(), accepted.end());
    std::vector<int> acceptedReceived;
    std::set<int> unique;
    for (int text : received) {
        EXPECT_TRUE(unique.insert(text).second) << "text " << text << " arrived twice";
        if (acceptedSet.count(text) != 0) {
            acceptedReceived.push_back(text);
        }
    }
    EXPECT_EQ(acceptedReceived, accepted);
}

INSTANTIATE_TEST_SUITE_P(Channels, DeliveryTest, testing::Values("agora-sig", "nim-room", "nim-team"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(name.find('-'), 1);
                             return name;
                         });
