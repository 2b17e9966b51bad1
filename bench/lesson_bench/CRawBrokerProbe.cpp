/*
 * Each connection is its own libmosquitto client with its own network thread, and the callbacks on
 * those threads report back to the probe through the Connection passed as user data. The
 * constructor prepares the clients, Connect brings them up and returns once each one is ready, and
 * only then can MeasureLatency publish and pair receipts with its sends. Video frames are counted
 * in the background the whole time, independent of the latency run. m_lock guards the counts,
 * receipts and expected payload shared between the threads, and m_changed wakes the waiting
 * caller.
 */
#include "CRawBrokerProbe.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <time.h>

#include <chrono>

namespace lessonbench {

namespace {

uint64_t MonotonicNs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// The sender level of "kes/<service>.<app>/<scope>/<kind>/<sender>[/...]".
std::string SenderLevel(const std::string& topic) {
    // For "kes/b.bench/r.raw/v/x/1", at moves 0, 4, 12, 18, 20 and the result is "x".
    size_t at = 0;
    for (int level = 0; level < 4 && at != std::string::npos; ++level) {
        at = topic.find('/', at);
        if (at != std::string::npos) {
            ++at;
        }
    }
    // Fewer than five levels: a trailing "#" also matches its parent level, so a topic ending at
    // "v" can arrive and is counted under the empty name.
    if (at == std::string::npos) {
        return std::string();
    }
    size_t end = topic.find('/', at);
    return topic.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

// Needs mosquitto_lib_init to have run. No network traffic happens before Connect.
CRawBrokerProbe::CRawBrokerProbe(int port, std::string password, int subscribers)
    : m_port(port), m_password(std::move(password)) {
    // The broker's ACL lets an account publish only where the sender level
    // is its own user name.
    m_topic = "kes/b.bench/r.raw/m/" + PublisherUser();
    auto add = [this](const std::string& user, const std::string& filter, int qos, bool video) {
        auto* connection = new Connection();
        connection->owner = this;
        connection->filter = filter;
        connection->qos = qos;
        connection->video = video;
        connection->mosq = mosquitto_new(nullptr, true, connection);
        mosquitto_int_option(connection->mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_username_pw_set(connection->mosq, user.c_str(), m_password.c_str());
        mosquitto_connect_v5_callback_set(connection->mosq, &CRawBrokerProbe::_OnConnect);
        mosquitto_subscribe_v5_callback_set(connection->mosq, &CRawBrokerProbe::_OnSubscribe);
        mosquitto_message_v5_callback_set(connection->mosq, &CRawBrokerProbe::_OnMessage);
        m_connections.push_back(connection);
    };
    // MeasureLatency relies on this layout: the publisher comes first, and exactly two
    // connections, this one and the video one, are not latency subscribers.
    add(PublisherUser(), std::string(), 1, false);
    for (int i = 1; i <= subscribers; ++i) {
        add(SubscriberUser(i), "kes/b.bench/r.raw/m/+", 1, false);
    }
    // Frames are QoS 0, as the media stand-in sends them.
    add(VideoUser(), "kes/+/+/v/#", 0, true);
}

CRawBrokerProbe::~CRawBrokerProbe() {
    for (Connection* connection : m_connections) {
        // The disconnect makes the network thread finish, and the unforced loop_stop waits for
        // that. Only then can the handle and the Connection go, since callbacks still use both.
        mosquitto_disconnect(connection->mosq);
        mosquitto_loop_stop(connection->mosq, false);
        mosquitto_destroy(connection->mosq);
        delete connection;
    }
}

// A refused connection counts nothing, so Connect runs into its timeout. The publisher has nothing
// to subscribe to and counts as ready here; the others count in _OnSubscribe.
void CRawBrokerProbe::_OnConnect(mosquitto* mosq, void* self, int rc, int, const mqtt5__property*) {
    auto* connection = static_cast<Connection*>(self);
    if (rc == 0 && !connection->filter.empty()) {
        mosquitto_subscribe_v5(mosq, nullptr, connection->filter.c_str(), connection->qos, 0, nullptr);
    } else if (rc == 0) {
        std::lock_guard<std::mutex> guard(connection->owner->m_lock);
        ++connection->owner->m_subscribed;
        connection->owner->m_changed.notify_all();
    }
}

void CRawBrokerProbe::_OnSubscribe(mosquitto*, void* self, int, int, const int*, const mqtt5__property*) {
    auto* connection = static_cast<Connection*>(self);
    std::lock_guard<std::mutex> guard(connection->owner->m_lock);
    ++connection->owner->m_subscribed;
    connection->owner->m_changed.notify_all();
}

void CRawBrokerProbe::_OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                                 const mqtt5__property*) {
    // Stamped before taking the lock, so waiting for other callbacks does not add to the latency.
    uint64_t now = MonotonicNs();
    auto* connection = static_cast<Connection*>(self);
    CRawBrokerProbe* owner = connection->owner;
    std::lock_guard<std::mutex> guard(owner->m_lock);
    if (connection->video) {
        ++owner->m_videoCounts[SenderLevel(message->topic)];
        return;
    }
    std::string payload(static_cast<const char*>(message->payload), static_cast<size_t>(message->payloadlen));
    // A late copy of an earlier payload no longer matches and is dropped.
    if (payload == owner->m_expected) {
        owner->m_receipts.push_back(now);
        owner->m_changed.notify_all();
    }
}

bool CRawBrokerProbe::Connect() {
    for (Connection* connection : m_connections) {
        if (mosquitto_connect(connection->mosq, "127.0.0.1", m_port, 10) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(connection->mosq) != MOSQ_ERR_SUCCESS) {
            return false;
        }
    }
    std::unique_lock<std::mutex> guard(m_lock);
    // With 4 subscribers this waits for 6: four subscriptions, the video one and the publisher's
    // connect.
    return m_changed.wait_for(guard, std::chrono::seconds(10),
                              [this] { return m_subscribed == static_cast<int>(m_connections.size()); });
}

bool CRawBrokerProbe::MeasureLatency(int messages, std::vector<double>& latenciesMs) {
    size_t subscribers = m_connections.size() - 2;
    mosquitto* publisher = m_connections.front()->mosq;
    for (int i = 0; i < messages; ++i) {
        std::string payload = "raw-" + std::to_string(i);
        uint64_t start;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_expected = payload;
            m_receipts.clear();
            // The expected payload and the empty list must be in place before the publish, as a
            // receipt can arrive before the publish call returns.
            start = MonotonicNs();
        }
        if (mosquitto_publish_v5(publisher, nullptr, m_topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 1, false, nullptr) != MOSQ_ERR_SUCCESS) {
            return false;
        }
        std::unique_lock<std::mutex> guard(m_lock);
        // The 5 s limit applies to each message. On failure, latencies of earlier messages stay in
        // the output.
        if (!m_changed.wait_for(guard, std::chrono::seconds(5),
                                [&] { return m_receipts.size() >= subscribers; })) {
            return false;
        }
        for (uint64_t receipt : m_receipts) {
            latenciesMs.push_back(static_cast<double>(receipt - start) / 1e6);
        }
    }
    return true;
}

std::map<std::string, uint64_t> CRawBrokerProbe::TakeVideoCounts() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::map<std::string, uint64_t> counts;
    // Swapping under the lock means each frame lands in exactly one call's result.
    counts.swap(m_videoCounts);
    return counts;
}

}  // namespace lessonbench
