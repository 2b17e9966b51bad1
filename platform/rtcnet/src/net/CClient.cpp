#include "CClient.h"

#include <cjson/cJSON.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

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
// The network thread's longest wait: the keep-alive and a stop are looked
// at between two waits.
constexpr int kLoopWaitMs = 50;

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
// The connection whose packets the thread reads: a publish of that
// connection reported then was answered. (A callback of the read can write
// another connection's packets.)
thread_local const CClient* t_readingOf = nullptr;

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
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
    }
}

bool CClient::Open() {
    std::lock_guard<std::mutex> life(m_lifeLock);
    if (m_thread.joinable()) {
        return true;
    }
    std::string host;
    int port = 0;
    if (!_Address(host, port)) {
        Loglane::ErrorLog("rtcnet: no broker address (KES_RTCNET_ADDRESS)");
        return false;
    }
    if (m_wakeFd < 0) {
        m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wakeFd < 0) {
            Loglane::ErrorLog("rtcnet: no wake-up descriptor for the network thread (%s)", strerror(errno));
            return false;
        }
    }
    m_clientId = NewClientId();
    m_loginStamp = WallMicroseconds();
    {
        // A publisher of the last connection may still be looking.
        std::lock_guard<std::mutex> guard(m_lock);
        m_kicked = false;
        m_stop = false;
    }
    m_mosq = mosquitto_new(m_clientId.c_str(), true, this);
    if (m_mosq == nullptr) {
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // Threaded: the library never writes by itself from the thread that
    // queues a packet. This client writes from there under its socket lock
    // (_WriteNow), or its network thread does. The library still writes a
    // byte to its own socket pair for each packet queued, for a loop of its
    // own that this client does not run: once that pair is full those
    // writes fail at once and are ignored.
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
    m_thread = std::thread(&CClient::_Run, this);
    return true;
}

void CClient::Close() {
    std::lock_guard<std::mutex> life(m_lifeLock);
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    _Wake();
    m_thread.join();
    mosquitto* mosq;
    {
        // Once no other thread is inside a call on it.
        std::unique_lock<std::shared_mutex> alone(m_useLock);
        mosq = m_mosq.exchange(nullptr);
    }
    mosquitto_destroy(mosq);
}

CClient::Held CClient::_Use() {
    Held held{std::shared_lock<std::shared_mutex>(m_useLock, std::defer_lock)};
    if (t_networkOf != this) {
        held.hold.lock();
    }
    held.mosq = m_mosq.load();
    return held;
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
    int mid = _PublishQos1(topic, payload, retain, true);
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
        // Still to come: then nobody waits for it.
        auto text = m_texts.find(mid);
        if (text != m_texts.end()) {
            text->second = false;
        }
        return -1;
    }
    int reason = m_acks[mid];
    m_acks.erase(mid);
    return reason;
}

bool CClient::PublishAsync(const std::string& topic, const std::string& payload, bool retain) {
    return _PublishQos1(topic, payload, retain, false) >= 0;
}

int CClient::_PublishQos1(const std::string& topic, const std::string& payload, bool retain, bool waited) {
    OwnCopy own;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [filter, takesTexts] : m_filters) {
            bool matches = false;
            if (takesTexts &&
                mosquitto_topic_matches_sub(filter.c_str(), topic.c_str(), &matches) == MOSQ_ERR_SUCCESS &&
                matches) {
                ++own.copies;
            }
        }
    }
    Held use = _Use();
    if (use.mosq == nullptr) {
        return -1;
    }
    int mid = 0;
    {
        std::lock_guard<std::mutex> publishing(m_publishLock);
        if (mosquitto_publish_v5(use.mosq, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 1, retain, nullptr) != MOSQ_ERR_SUCCESS) {
            return -1;
        }
        m_traffic.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> guard(m_lock);
        // A mid left by a text whose answer never came is this one's now.
        m_texts[mid] = waited;
        if (own.copies > 0) {
            own.topic = topic;
            own.payload = payload;
            m_ownCopies[mid] = std::move(own);
        } else {
            m_ownCopies.erase(mid);
        }
    }
    // Not inside the publishing turn: writing reports the frames written
    // meanwhile, whose report takes that turn.
    _WriteNow(use.mosq);
    return mid;
}

int CClient::_SubscribeOptions(const std::string& filter) {
    // MQTT v5's "no local": the broker does not send this connection what it
    // published itself. Its copy went out before the other subscribers' and
    // held each of them back by a write; it now comes from the answer.
    return IsMessageFilter(filter) ? MQTT_SUB_OPT_NO_LOCAL : 0;
}

bool CClient::PublishFrame(const std::string& topic, const void* data, size_t size) {
    Held use = _Use();
    if (use.mosq == nullptr || !IsConnected()) {
        return false;
    }
    if (mosquitto_publish_v5(use.mosq, nullptr, topic.c_str(), static_cast<int>(size), data, 0, false,
                             nullptr) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    m_traffic.fetch_add(1, std::memory_order_relaxed);
    // Frames are left to the network thread: written from the publishing
    // threads (a camera's, a level tick's), they would take turns at the
    // socket lock with it and with each other.
    _Wake();
    return true;
}

void CClient::Subscribe(const std::string& filter) {
    bool connected;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_filters.emplace(filter, IsMessageFilter(filter)).second) {
            return;
        }
        connected = m_connected;
    }
    Held use = _Use();
    if (connected && use.mosq != nullptr) {
        mosquitto_subscribe_v5(use.mosq, nullptr, filter.c_str(), 1, _SubscribeOptions(filter), nullptr);
        _WriteNow(use.mosq);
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
    Held use = _Use();
    if (connected && use.mosq != nullptr) {
        mosquitto_unsubscribe_v5(use.mosq, nullptr, filter.c_str(), nullptr);
        _WriteNow(use.mosq);
    }
}

void CClient::Drop(uint64_t holdMs) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_holdUntil = KesClock::NowMs() + holdMs;
    }
    // Both directions shut: the broker sees the socket close without a
    // DISCONNECT and publishes the will, as after a cable pulled. Under the
    // socket lock: the library may close the socket meanwhile, and its
    // number go to another descriptor. The network thread holds it already
    // while it reads (a control command comes from there).
    Held use = _Use();
    std::unique_lock<std::mutex> socket(m_socketLock, std::defer_lock);
    if (t_readingOf != this) {
        socket.lock();
    }
    int fd = use.mosq != nullptr ? mosquitto_socket(use.mosq) : -1;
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
        client->_Report([client, rc] {
            if (client->m_events != nullptr) {
                client->m_events->OnRefused(rc);
            }
        });
        return;
    }
    std::vector<std::string> filters;
    {
        std::lock_guard<std::mutex> guard(client->m_lock);
        client->m_connected = true;
        client->m_ready = false;
        client->m_pendingSubscriptions.clear();
        for (const auto& entry : client->m_filters) {
            filters.push_back(entry.first);
        }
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
    client->_Report([client, again] {
        if (client->m_events != nullptr) {
            client->m_events->OnConnected(again);
        }
    });
}

void CClient::_OnDisconnect(mosquitto*, void*, int, const mqtt5__property*) {
    // The loop's result tells the network thread; nothing to do here.
}

void CClient::_OnPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property*) {
    CClient* client = static_cast<CClient*>(self);
    client->m_traffic.fetch_add(1, std::memory_order_relaxed);
    if (t_readingOf != client) {
        // A frame (QoS 0) is reported once written; a text once its answer
        // is read. Both draw their mids from one counter of the library, so
        // a frame's mid can be a waiting text's too, and its report must not
        // be taken for that text's answer.
        return;
    }
    {
        // A publisher still inside the library call has not recorded its
        // text yet.
        std::lock_guard<std::mutex> publishing(client->m_publishLock);
    }
    OwnCopy own;
    {
        std::lock_guard<std::mutex> guard(client->m_lock);
        if (client->m_texts.count(mid) == 0) {
            // Not a text of this connection that is still to be answered.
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
    client->_Report([client, mid, reason] { client->_Answer(mid, reason); });
}

void CClient::_Answer(int mid, int reason) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto text = m_texts.find(mid);
        if (text == m_texts.end()) {
            return;
        }
        bool waited = text->second;
        m_texts.erase(text);
        if (!waited) {
            if (reason >= 128) {
                Loglane::ErrorLog("rtcnet: %s: a publish was refused (%d)", m_config.userName.c_str(),
                                  reason);
            }
            return;
        }
        m_acks[mid] = reason;
    }
    m_changed.notify_all();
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
    _Report([this, topic, payload, retained] {
        if (m_events != nullptr) {
            m_events->OnMessage(topic, payload, retained);
        }
    });
}

void CClient::_Report(std::function<void()> report) {
    if (t_readingOf == this) {
        m_reports.push_back(std::move(report));
    } else {
        report();
    }
}

void CClient::_RunReports() {
    // Taken whole first: the list is empty again before the owner runs.
    std::vector<std::function<void()>> reports;
    reports.swap(m_reports);
    for (std::function<void()>& report : reports) {
        report();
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
    _Report([this] {
        if (m_events != nullptr) {
            m_events->OnKicked();
        }
    });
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
    {
        // A clean DISCONNECT: the broker drops the will.
        std::lock_guard<std::mutex> socket(m_socketLock);
        mosquitto_disconnect(m_mosq);
    }
    // The library closes the socket once the DISCONNECT is written.
    for (int i = 0; i < 20; ++i) {
        if (_Loop() != MOSQ_ERR_SUCCESS) {
            break;
        }
    }
}

void CClient::_WriteNow(mosquitto* mosq) {
    if (t_networkOf == this) {
        // Inside one of the loop's callbacks: the loop writes next.
        return;
    }
    {
        // Only tried: the network thread holds it while it reads and writes
        // next anyway; waiting would only add the rest of its turn.
        std::unique_lock<std::mutex> socket(m_socketLock, std::try_to_lock);
        if (socket.owns_lock() && _WriteLocked(mosq)) {
            return;
        }
    }
    _Wake();
}

bool CClient::_WriteLocked(mosquitto* mosq) {
    if (mosquitto_socket(mosq) < 0) {
        // Written after the connect, or dropped with the connection.
        return true;
    }
    // False when the socket is full, or the write failed (the library
    // closed it): the network thread waits for room, or finds the
    // connection lost.
    return !mosquitto_want_write(mosq) ||
           (mosquitto_loop_write(mosq, 1) == MOSQ_ERR_SUCCESS && !mosquitto_want_write(mosq));
}

void CClient::_Wake() {
    const uint64_t one = 1;
    if (m_wakeFd >= 0 && write(m_wakeFd, &one, sizeof(one)) < 0 && errno != EAGAIN) {
        Loglane::ErrorLog("rtcnet: %s: the network thread could not be woken (%s)", m_config.userName.c_str(),
                          strerror(errno));
    }
}

int CClient::_Loop() {
    mosquitto* mosq = m_mosq;
    int fd;
    bool wantWrite;
    {
        std::lock_guard<std::mutex> socket(m_socketLock);
        fd = mosquitto_socket(mosq);
        wantWrite = mosquitto_want_write(mosq);
    }
    if (fd < 0) {
        return MOSQ_ERR_NO_CONN;
    }
    pollfd ready[2] = {{fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                       {m_wakeFd, POLLIN, 0}};
    bool came = false;
    if (m_spin.Streaming()) {
        // What comes next is likely within a few microseconds, sooner than a
        // sleeping thread wakes: a packet to read, or one queued to write
        // (an answer of this thread, a publish that found it at work).
        came = m_spin.Spin([&] { return poll(ready, 2, 0) > 0; });
    }
    if (!came && poll(ready, 2, kLoopWaitMs) < 0 && errno != EINTR) {
        return MOSQ_ERR_ERRNO;
    }
    if ((ready[1].revents & POLLIN) != 0) {
        uint64_t wakes = 0;
        if (read(m_wakeFd, &wakes, sizeof(wakes)) < 0 && errno != EAGAIN) {
            Loglane::ErrorLog("rtcnet: %s: the wake-up descriptor failed (%s)", m_config.userName.c_str(),
                              strerror(errno));
        }
    }
    const uint64_t seen = m_traffic.load(std::memory_order_relaxed);
    int rc = MOSQ_ERR_SUCCESS;
    if ((ready[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        {
            std::lock_guard<std::mutex> socket(m_socketLock);
            if (mosquitto_socket(mosq) != fd) {
                // A publishing thread's write failed and the library closed it.
                return MOSQ_ERR_CONN_LOST;
            }
            t_readingOf = this;
            rc = mosquitto_loop_read(mosq, 1);
            t_readingOf = nullptr;
        }
        // What the read brought goes to the owner without the socket lock:
        // a thread that sends meanwhile (the next text of a stream, while
        // this one's answer and own copy are handed over) writes it itself
        // instead of waiting for this thread's turn to end.
        _RunReports();
    }
    {
        std::lock_guard<std::mutex> socket(m_socketLock);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(mosq) != fd) {
            return MOSQ_ERR_CONN_LOST;
        }
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(mosq) >= 0 && mosquitto_want_write(mosq)) {
            rc = mosquitto_loop_write(mosq, 1);
        }
        if (rc == MOSQ_ERR_SUCCESS) {
            rc = mosquitto_loop_misc(mosq);
        }
    }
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
            int rc = MOSQ_ERR_INVAL;
            if (_Address(host, port)) {
                std::lock_guard<std::mutex> socket(m_socketLock);
                rc = mosquitto_connect_bind_v5(m_mosq, host.c_str(), port, kKeepAliveSeconds, nullptr,
                                               nullptr);
            }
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
