// Bare libmosquitto on the lesson's own broker, beside the lesson: the
// broker's raw publish-to-receive latency (QoS 1, one publisher and one
// subscriber per student, so the fan-out matches a classroom command), and
// a count of the video frames each participant publishes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace lessonbench {

class CRawBrokerProbe {
public:
    // The accounts this probe logs in with; the broker must know them
    // (AddAccount) before it starts.
    static std::string PublisherUser() { return "kes-bench-pub"; }
    static std::string SubscriberUser(int index) { return "kes-bench-sub" + std::to_string(index); }
    static std::string VideoUser() { return "kes-bench-video"; }

    CRawBrokerProbe(int port, std::string password, int subscribers);
    ~CRawBrokerProbe();
    CRawBrokerProbe(const CRawBrokerProbe&) = delete;
    CRawBrokerProbe& operator=(const CRawBrokerProbe&) = delete;

    // Connects every connection and waits (bounded) for the subscriptions.
    bool Connect();
    // `messages` publishes, one at a time: each waits until every subscriber
    // has it. One latency in milliseconds per receipt.
    bool MeasureLatency(int messages, std::vector<double>& latenciesMs);
    // Video frames (kind "v") per sender account since the last call.
    std::map<std::string, uint64_t> TakeVideoCounts();

private:
    struct Connection {
        CRawBrokerProbe* owner = nullptr;
        mosquitto* mosq = nullptr;
        std::string filter;  // subscribed once connected; empty: publisher
        int qos = 1;
        bool video = false;
    };
    static void _OnConnect(mosquitto* mosq, void* self, int rc, int flags, const mqtt5__property* props);
    static void _OnSubscribe(mosquitto* mosq, void* self, int mid, int count, const int* granted,
                             const mqtt5__property* props);
    static void _OnMessage(mosquitto* mosq, void* self, const mosquitto_message* message,
                           const mqtt5__property* props);

    int m_port;
    std::string m_password;
    std::vector<Connection*> m_connections;
    std::string m_topic;

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_subscribed = 0;
    std::string m_expected;            // the payload being measured
    std::vector<uint64_t> m_receipts;  // monotonic ns of each receipt
    std::map<std::string, uint64_t> m_videoCounts;
};

}  // namespace lessonbench
