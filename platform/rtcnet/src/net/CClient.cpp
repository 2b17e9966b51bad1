#include "CClient.h"

#include <cjson/cJSON.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "KesClock.h"
#include "Loglane.h"
#include "RtcNetNames.h"

namespace KesRtcNet {

namespace {

constexpr uint64_t kPublishWaitMs = 5000;
constexpr uint64_t kFirstBackoffMs = 250;
constexpr uint64_t kMaxBackoffMs = 2000;
constexpr int kKeepAliveSeconds = 10;

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// Unique per connection across processes and across the copies of this
// library in one process (an SDK library links its own): the broker closes
// the older of two connections with one id, and two clients that share one
// take it from each other at every reconnect. Counter and clock alone are
// the same in two copies started together.
std::string NewClientId() {
    static std::atomic<unsigned> counter{0};
    static const uint64_t copy = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }();
    char nonce[17];
    snprintf(nonce, sizeof(nonce), "%016llx", static_cast<unsigned long long>(copy));
    return "kes-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + nonce;
}

// The connection whose network thread this is.
thread_local const CClient* t_networkOf = nullptr;

uint64_t WallMicroseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

CClient::CClient(ClientConfig config, IClientEvents* events) : m_config(std::move(config)), m_events(events) {
    InitLibrary();
    m_controlTopic = ControlTopic(m_config.userName);
    Account account;
    if (m_config.loginMarker) {
        if (Account::FromUserName(m_config.userName, account)) {
            m_markerTopic = PeerTopic(account, account.account, 'p', m_config.userName);
        } else {
            Loglane::ErrorLog("rtcnet: %s is no account name; no login marker", m_config.userName.c_str());
        }
    }
}

CClient::~CClient() {
    Close();
}

bool CClient::Open() {
    if (m_thread.joinable()) {
        return true;
    }
    std::string host;
    int port = 0;
    if (!_Address(host, port)) {
        Loglane::ErrorLog("rtcnet: no broker address (KES_RTCNET_ADDRESS)");
        return false;
    }
    m_clientId = NewClientId();
    m_loginStamp = WallMicroseconds();
    m_kicked = false;
    m_mosq = mosquitto_new(m_clientId.c_str(), true, this);
    if (m_mosq == nullptr) {
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // Threaded: every write happens on the network thread, woken through
    // the library's socket pair. A write from the publishing thread would
    // save that wake, but it takes the library's locks in the opposite
    // order to its own callbacks (a deadlock that can happen).
    mosquitto_threaded_set(m_mosq, true);
    // Small messages leave at once rather than waiting for the previous
    // segment's acknowledgement.
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_username_pw_set(m_mosq, m_config.userName.c_str(), m_config.password.c_str());
    if (!m_config.willTopic.empty()) {
        mosquitto_will_set_v5(m_mosq, m_config.willTopic.c_str(),
                              static_cast<int>(m_config.willPayload.size()), m_config.willPayload.data(), 1,
                              m_config.willRetain, nullptr);
    }
    mosquitto_connect_v5_callback_set(m_mosq, &CClient::_OnConnect);
    mosquitto_disconnect_v5_callback_set(m_mosq, &CClient::_OnDisconnect);
    mosquitto_publish_v5_callback_set(m_mosq, &CClient::_OnPublish);
    mosquitto_subscribe_v5_callback_set(m_mosq, &CClient::_OnSubscribe);
    mosquitto_message_v5_callback_set(m_mosq, &CClient::_OnMessage);
    m_stop = false;
    m_thread = std::thread(&CClient::_Run, this);
    return true;
}

void CClient::Close() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    mosquitto_destroy(m_mosq.exchange(nullptr));
}

bool CClient::IsNetworkThread() {
    return t_networkOf != nullptr;
}

bool CClient::IsConnected() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connected;
}

bool CClient::IsKicked() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_kicked;
}

bool CClient::WaitConnected(uint64_t clockMs) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, KesClock::ToReal(clockMs), [this] {
        return m_ready || m_refused || m_kicked;
    }) && m_ready;
}

int CClient::Publish(const std::string& topic, const std::string& payload, bool retain) {
    if (m_mosq == nullptr) {
        return -1;
    }
    if (t_networkOf == this) {
        // The answer would come on this very thread, which is waiting.
        Loglane::ErrorLog("rtcnet: %s: a waiting publish on the network thread was refused",
                          m_config.userName.c_str());
        return -1;
    }
    uint64_t epoch;
    {
        // Without a connection libmosquitto would queue the message and send
        // it after the reconnect, maybe before the receivers have subscribed
        // again: accepted then, yet lost. It is refused now instead.
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_connected) {
            return -1;
        }
        epoch = m_epoch;
    }
    int mid = _PublishQos1(topic, payload, retain);
    if (mid < 0) {
        return -1;
    }
    std::unique_lock<std::mutex> guard(m_lock);
    // An answer counts only on the connection that sent the message: one
    // that comes for its resending after a loss says nothing of receivers
    // that have not subscribed again yet.
    if (!m_changed.wait_for(guard, KesClock::ToReal(kPublishWaitMs),
                            [&] { return m_acks.count(mid) != 0 || m_stop || m_epoch != epoch; }) ||
        m_acks.count(mid) == 0 || m_epoch != epoch) {
        m_acks.erase(mid);
        m_unwaited.insert(mid);
        return -1;
    }
    int reason = m_acks[mid];
    m_acks.erase(mid);
    return reason;
}

bool CClient::PublishAsync(const std::string& topic, const std::string& payload, bool retain) {
    if (m_mosq == nullptr) {
        return false;
    }
    int mid = _PublishQos1(topic, payload, retain);
    if (mid < 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_acks.erase(mid) == 0) {
        m_unwaited.insert(mid);
    }
    return true;
}

int CClient::_PublishQos1(const std::string& topic, const std::string& payload, bool retain) {
    OwnCopy own;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& filter : m_filters) {
            bool matches = false;
            if (IsMessageFilter(filter) &&
                mosquitto_topic_matches_sub(filter.c_str(), topic.c_str(), &matches) == MOSQ_ERR_SUCCESS &&
                matches) {
                ++own.copies;
            }
        }
    }
    std::lock_guard<std::mutex> publishing(m_publishLock);
    int mid = 0;
    if (mosquitto_publish_v5(m_mosq, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                             retain, nullptr) != MOSQ_ERR_SUCCESS) {
        return -1;
    }
    m_traffic.fetch_add(1, std::memory_order_relaxed);
    if (own.copies > 0) {
        own.topic = topic;
        own.payload = payload;
        std::lock_guard<std::mutex> guard(m_lock);
        m_ownCopies[mid] = std::move(own);
    }
    return mid;
}

int CClient::_SubscribeOptions(const std::string& filter) {
    // MQTT v5's "no local": the broker does not send this connection what it
    // published itself. Its copy went out before the other subscribers' and
    // held each of them back by a write; it now comes from the answer.
    return IsMessageFilter(filter) ? MQTT_SUB_OPT_NO_LOCAL : 0;
}

bool CClient::PublishFrame(const std::string& topic, const void* data, size_t size) {
    mosquitto* mosq = m_mosq.load();
    if (mosq == nullptr || !IsConnected()) {
        return false;
    }
    int mid = 0;
    if (mosquitto_publish_v5(mosq, &mid, topic.c_str(), static_cast<int>(size), data, 0, false, nullptr) !=
        MOSQ_ERR_SUCCESS) {
        return false;
    }
    m_traffic.fetch_add(1, std::memory_order_relaxed);
    // The library reports a frame as published once written, with a mid of
    // the same counter as the waited ones: its report must not stay in the
    // table, where a later waiting publish with the same mid would take it
    // for its own answer.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_acks.erase(mid) == 0) {
        m_frames.insert(mid);
    }
    return true;
}

void CClient::Subscribe(const std::string& filter) {
    bool connected;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_filters.insert(filter).second) {
            return;
        }
        connected = m_connected;
    }
    if (connected && m_mosq != nullptr) {
        mosquitto_subscribe_v5(m_mosq, nullptr, filter.c_str(), 1, _SubscribeOptions(filter), nullptr);
    }
}

void CClient::Unsubscribe(const std::string& filter) {
    bool connected;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_filters.erase(filter) == 0) {
            return;
        }
        connected = m_connected;
    }
    if (connected && m_mosq != nullptr) {
        mosquitto_unsubscribe_v5(m_mosq, nullptr, filter.c_str(), nullptr);
    }
}

void CClient::Drop(uint64_t holdMs) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_holdUntil = KesClock::NowMs() + holdMs;
    }
    // Both directions shut: the broker sees the socket close without a
    // DISCONNECT and publishes the will, as after a cable pulled.
    int fd = m_mosq != nullptr ? mosquitto_socket(m_mosq) : -1;
    if (fd >= 0) {
        shutdown(fd, SHUT_RDWR);
    }
}

void CClient::_OnConnect(mosquitto*, void* self, int rc, int, const mqtt5__property*) {
    CClient* client = static_cast<CClient*>(self);
    if (rc != 0) {
        {
            std::lock_guard<std::mutex> guard(client->m_lock);
            client->m_refused = true;
        }
        client->m_changed.notify_all();
        Loglane::ErrorLog("rtcnet: %s refused by the broker (%d)", client->m_config.userName.c_str(), rc);
        if (client->m_events != nullptr) {
            client->m_events->OnRefused(rc);
        }
        return;
    }
    std::set<std::string> filters;
    {
        std::lock_guard<std::mutex> guard(client->m_lock);
        client->m_connected = true;
        client->m_ready = false;
        client->m_pendingSubscriptions.clear();
        filters = client->m_filters;
    }
    // The SUBSCRIBEs only leave when this callback returns, and the broker
    // confirms them later still: the connection is reported (and counts as
    // joined upstream) once every SUBACK is back, in _OnSubscribe.
    client->_SubscribeBeforeReady(client->m_controlTopic);
    if (!client->m_markerTopic.empty()) {
        // Subscribed before publishing: the retained marker of a newer
        // login, if any, arrives whatever this publish overwrites.
        client->_SubscribeBeforeReady(client->m_markerTopic);
        client->PublishAsync(client->m_markerTopic, client->_LoginMarker(), true);
    }
    for (const std::string& filter : filters) {
        client->_SubscribeBeforeReady(filter);
    }
}

void CClient::_SubscribeBeforeReady(const std::string& filter) {
    int mid = 0;
    if (mosquitto_subscribe_v5(m_mosq, &mid, filter.c_str(), 1, _SubscribeOptions(filter), nullptr) !=
        MOSQ_ERR_SUCCESS) {
        Loglane::ErrorLog("rtcnet: %s: could not subscribe to %s", m_config.userName.c_str(), filter.c_str());
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_pendingSubscriptions.insert(mid);
}

void CClient::_OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted,
                           const mqtt5__property*) {
    CClient* client = static_cast<CClient*>(self);
    for (int i = 0; i < count; ++i) {
        if (granted[i] >= 128) {
            Loglane::ErrorLog("rtcnet: %s: a subscription was refused (%d)",
                              client->m_config.userName.c_str(), granted[i]);
        }
    }
    bool again;
    {
        std::lock_guard<std::mutex> guard(client->m_lock);
        if (client->m_pendingSubscriptions.erase(mid) == 0 || !client->m_pendingSubscriptions.empty() ||
            client->m_ready || !client->m_connected) {
            return;
        }
        client->m_ready = true;
        again = client->m_everConnected;
        client->m_everConnected = true;
    }
    client->m_changed.notify_all();
    if (client->m_events != nullptr) {
        client->m_events->OnConnected(again);
    }
}

void CClient::_OnDisconnect(mosquitto*, void*, int, const mqtt5__property*) {
    // The loop's result tells the network thread; nothing to do here.
}

void CClient::_OnPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property*) {
    CClient* client = static_cast<CClient*>(self);
    client->m_traffic.fetch_add(1, std::memory_order_relaxed);
    {
        // A publisher still inside the library call has not recorded its
        // own copy yet.
        std::lock_guard<std::mutex> publishing(client->m_publishLock);
    }
    OwnCopy own;
    {
        std::lock_guard<std::mutex> guard(client->m_lock);
        if (client->m_frames.erase(mid) != 0) {
            return;
        }
        auto found = client->m_ownCopies.find(mid);
        if (found != client->m_ownCopies.end()) {
            if (reason < 128) {
                own = std::move(found->second);
            }
            client->m_ownCopies.erase(found);
        }
    }
    // Where the broker's copy came: before its answer, so before the
    // publisher hears of it.
    for (int i = 0; i < own.copies; ++i) {
        client->_Deliver(own.topic, own.payload, false);
    }
    {
        std::lock_guard<std::mutex> guard(client->m_lock);
        if (client->m_unwaited.erase(mid) != 0) {
            if (reason >= 128) {
                Loglane::ErrorLog("rtcnet: %s: a publish was refused (%d)", client->m_config.userName.c_str(),
                                  reason);
            }
            return;
        }
        client->m_acks[mid] = reason;
    }
    client->m_changed.notify_all();
}

void CClient::_OnMessage(mosquitto*, void* self, const mosquitto_message* message, const mqtt5__property*) {
    CClient* client = static_cast<CClient*>(self);
    client->m_traffic.fetch_add(1, std::memory_order_relaxed);
    if (message->payloadlen < 0 || static_cast<size_t>(message->payloadlen) > kMaxFrameBytes) {
        // The broker takes in nothing larger; not copied, not handed on.
        Loglane::ErrorLog("rtcnet: %s: a message of %d bytes was dropped", client->m_config.userName.c_str(),
                          message->payloadlen);
        return;
    }
    client->_Deliver(
        message->topic,
        std::string(static_cast<const char*>(message->payload), static_cast<size_t>(message->payloadlen)),
        message->retain);
}

void CClient::_Deliver(const std::string& topic, const std::string& payload, bool retained) {
    if (topic == m_controlTopic) {
        // Only the fixture's account can publish here (the ACL's sender
        // rule): "cut <holdMs>".
        if (payload.compare(0, 4, "cut ") == 0) {
            uint64_t hold = strtoull(payload.c_str() + 4, nullptr, 10);
            Loglane::InfoLog("rtcnet: %s: connection cut for %llu ms", m_config.userName.c_str(),
                             static_cast<unsigned long long>(hold));
            Drop(hold);
        }
        return;
    }
    if (!m_markerTopic.empty() && topic == m_markerTopic) {
        _OnLoginMarker(topic, payload);
        return;
    }
    if (m_events != nullptr) {
        m_events->OnMessage(topic, payload, retained);
    }
}

std::string CClient::_LoginMarker() const {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_CreateObject(), &cJSON_Delete);
    cJSON_AddStringToObject(root.get(), "client", m_clientId.c_str());
    cJSON_AddStringToObject(root.get(), "at", std::to_string(m_loginStamp).c_str());
    char* text = cJSON_PrintUnformatted(root.get());
    std::string marker = text != nullptr ? text : "";
    cJSON_free(text);
    return marker;
}

bool CClient::_OnLoginMarker(const std::string&, const std::string& payload) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(
        cJSON_ParseWithLength(payload.data(), payload.size()), &cJSON_Delete);
    const cJSON* client = root ? cJSON_GetObjectItemCaseSensitive(root.get(), "client") : nullptr;
    const cJSON* at = root ? cJSON_GetObjectItemCaseSensitive(root.get(), "at") : nullptr;
    if (!cJSON_IsString(client) || !cJSON_IsString(at)) {
        if (!payload.empty()) {
            Loglane::ErrorLog("rtcnet: %s: a malformed login marker was ignored", m_config.userName.c_str());
        }
        return false;
    }
    std::string clientId = client->valuestring;
    if (clientId == m_clientId) {
        return true;
    }
    char* end = nullptr;
    uint64_t stamp = strtoull(at->valuestring, &end, 10);
    if (end == at->valuestring || *end != '\0') {
        Loglane::ErrorLog("rtcnet: %s: a malformed login marker was ignored", m_config.userName.c_str());
        return false;
    }
    bool newer = stamp > m_loginStamp || (stamp == m_loginStamp && clientId > m_clientId);
    if (!newer) {
        // An older login came back and overwrote the retained marker: this
        // one, the newest, puts its own back.
        PublishAsync(m_markerTopic, _LoginMarker(), true);
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_kicked) {
            return true;
        }
        m_kicked = true;
    }
    m_changed.notify_all();
    Loglane::InfoLog("rtcnet: %s: logged in elsewhere; this connection leaves", m_config.userName.c_str());
    // A clean leave: the newer login must not see this one's will.
    mosquitto_disconnect(m_mosq);
    if (m_events != nullptr) {
        m_events->OnKicked();
    }
    return true;
}

bool CClient::_Address(std::string& host, int& port) const {
    if (m_config.address.empty()) {
        return ReadBrokerAddress(host, port);
    }
    size_t colon = m_config.address.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    host = m_config.address.substr(0, colon);
    port = atoi(m_config.address.c_str() + colon + 1);
    return port > 0 && port < 65536;
}

void CClient::_Shutdown() {
    // A clean DISCONNECT: the broker drops the will.
    mosquitto_disconnect(m_mosq);
    for (int i = 0; i < 20; ++i) {
        if (mosquitto_loop(m_mosq, 10, 1) != MOSQ_ERR_SUCCESS) {
            break;
        }
    }
}

int CClient::_Loop() {
    mosquitto* mosq = m_mosq;
    if (m_spin.Streaming()) {
        // What comes next is likely within a few microseconds, sooner than a
        // sleeping thread wakes: a packet to read, or one queued to write
        // (a publish of another thread, an answer of this one).
        const int fd = mosquitto_socket(mosq);
        m_spin.Spin([&] {
            pollfd ready{fd, POLLIN, 0};
            return mosquitto_want_write(mosq) || poll(&ready, 1, 0) != 0;
        });
    }
    const uint64_t seen = m_traffic.load(std::memory_order_relaxed);
    const int rc = mosquitto_loop(mosq, 50, 1);
    if (m_traffic.load(std::memory_order_relaxed) != seen) {
        m_spin.NoteTaken();
    }
    return rc;
}

void CClient::_Run() {
    t_networkOf = this;
    bool socketUp = false;
    uint64_t backoff = kFirstBackoffMs;
    uint64_t nextAttempt = 0;
    while (true) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            if (m_stop) {
                break;
            }
            if (!socketUp) {
                uint64_t now = KesClock::NowMs();
                uint64_t due = std::max(nextAttempt, m_holdUntil);
                if (m_refused || m_kicked || now < due) {
                    m_changed.wait_for(guard, KesClock::ToReal(m_refused || m_kicked ? 1000 : due - now));
                    continue;
                }
            }
        }
        if (!socketUp) {
            std::string host;
            int port = 0;
            int rc = _Address(host, port) ? mosquitto_connect_bind_v5(m_mosq, host.c_str(), port,
                                                                      kKeepAliveSeconds, nullptr, nullptr)
                                          : MOSQ_ERR_INVAL;
            if (rc != MOSQ_ERR_SUCCESS) {
                nextAttempt = KesClock::NowMs() + backoff;
                backoff = std::min(backoff * 2, kMaxBackoffMs);
                continue;
            }
            socketUp = true;
        }
        int rc = _Loop();
        if (rc != MOSQ_ERR_SUCCESS) {
            socketUp = false;
            bool wasConnected;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // A kicked connection left on purpose: no interruption. One
                // that was never reported connected was not interrupted.
                wasConnected = m_ready && !m_kicked;
                m_connected = false;
                ++m_epoch;
                // Frames not yet written are gone with the connection; no
                // report comes for them.
                m_frames.clear();
                // A message sent again after the reconnect goes out before
                // the subscriptions: the broker would not send it back.
                m_ownCopies.clear();
                m_ready = false;
                m_pendingSubscriptions.clear();
            }
            m_changed.notify_all();
            if (wasConnected) {
                backoff = kFirstBackoffMs;
                if (m_events != nullptr) {
                    m_events->OnInterrupted();
                }
            }
            nextAttempt = KesClock::NowMs() + backoff;
            backoff = std::min(backoff * 2, kMaxBackoffMs);
        }
    }
    if (socketUp) {
        _Shutdown();
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_connected = false;
    m_ready = false;
}

}  // namespace KesRtcNet
