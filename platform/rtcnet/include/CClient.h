// One connection to the broker: MQTT v5 over libmosquitto, a client id of
// its own, a network thread of its own (joined by Close) and reconnection
// with back-off measured in KesClock time. Events come on the network
// thread. Every connection obeys the control commands that the fixture's
// account sends to its user (a scripted network failure).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <functional>
#include <vector>

#include "CStreamSpin.h"

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace KesRtcNet {

class IClientEvents {
public:
    virtual ~IClientEvents() = default;
    // The broker accepted the connection and confirmed the subscriptions
    // kept by the client, so whatever is published from now on arrives;
    // `again` after a loss.
    virtual void OnConnected(bool again) { (void)again; }
    // CONNACK with a reason of 128 or more: the account or its credential
    // is wrong. The client does not try again.
    virtual void OnRefused(int reasonCode) { (void)reasonCode; }
    // The connection was lost; the client is reconnecting.
    virtual void OnInterrupted() {}
    // A newer login of the same account took over (login connections only).
    // The client has left and does not come back.
    virtual void OnKicked() {}
    virtual void OnMessage(const std::string& topic, const std::string& payload, bool retained) {
        (void)topic, (void)payload, (void)retained;
    }
};

struct ClientConfig {
    std::string userName;
    std::string password;
    // Published by the broker when the connection is lost without a
    // DISCONNECT.
    std::string willTopic;
    std::string willPayload;
    bool willRetain = true;
    // "host:port"; empty: KES_RTCNET_ADDRESS, read at each connect.
    std::string address;
    // A login connection publishes a retained login marker naming itself
    // under its account's peer scope and leaves for good ("kicked") when it
    // sees a newer marker of another connection of its account. The broker
    // alone cannot tell: a client-id takeover looks like a plain loss.
    bool loginMarker = false;
};

class CClient {
public:
    CClient(ClientConfig config, IClientEvents* events);
    ~CClient();
    CClient(const CClient&) = delete;
    CClient& operator=(const CClient&) = delete;

    // Starts the network thread, which connects (and reconnects) to the
    // broker of KES_RTCNET_ADDRESS. False when no address is set.
    bool Open();
    // Leaves cleanly (no will) and joins the network thread. Not from the
    // network thread.
    void Close();

    // Connected: publishing works. Ready (reported by OnConnected and
    // waited for by WaitConnected): the subscriptions are confirmed too.
    bool IsConnected() const;
    bool IsKicked() const;
    bool WaitConnected(uint64_t clockMs) const;

    // QoS 1; waits (bounded) for the broker's answer. The reason code
    // (below 128 success, 135 not authorized), or -1 when there is no
    // connection, it was lost before the answer or no answer came (then the
    // message may or may not arrive). Not from the network thread.
    int Publish(const std::string& topic, const std::string& payload, bool retain);
    // QoS 1 without waiting: usable on the network thread. False when it
    // could not be queued.
    bool PublishAsync(const std::string& topic, const std::string& payload, bool retain);
    // QoS 0, for frames.
    bool PublishFrame(const std::string& topic, const void* data, size_t size);
    // The filters are kept and subscribed again after each reconnect. A
    // message filter (kind "m") brings this connection's own messages back
    // too, as the broker would, but from the broker's answer: the broker
    // skips this connection for them and forwards each one to the others
    // first.
    void Subscribe(const std::string& filter);
    void Unsubscribe(const std::string& filter);

    // Drops the connection as a network failure would (the broker publishes
    // the will) and stays away for `holdMs` of clock time.
    void Drop(uint64_t holdMs);

    const ClientConfig& Config() const { return m_config; }

    // True on the network thread of any connection: a blocking Publish there
    // could not see its answer (a facade hands such a send to its loop).
    static bool IsNetworkThread();

private:
    static void _OnConnect(mosquitto*, void* self, int rc, int flags, const mqtt5__property*);
    static void _OnDisconnect(mosquitto*, void* self, int rc, const mqtt5__property*);
    static void _OnPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property*);
    static void _OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted,
                             const mqtt5__property*);
    // Sends a SUBSCRIBE and keeps its mid among those the ready state waits
    // for. Network thread, inside the connect callback.
    void _SubscribeBeforeReady(const std::string& filter);
    static void _OnMessage(mosquitto*, void* self, const mosquitto_message* message, const mqtt5__property*);
    // Hands a message to the events (network thread): the control command,
    // the login marker or the owner's.
    void _Deliver(const std::string& topic, const std::string& payload, bool retained);
    // The owner's events found during a read are kept, in order, and run
    // once the read has let go of the socket lock (_RunReports); any other
    // runs at once. Network thread.
    void _Report(std::function<void()> report);
    void _RunReports();
    // A text's answer: the waiting publisher learns its reason code.
    void _Answer(int mid, int reason);
    // A QoS 1 publish, recorded as a text under its mid (`waited` when a
    // publisher waits for its answer) with its own copies (one per message
    // filter it matches) until the broker answers. -1 when not queued.
    int _PublishQos1(const std::string& topic, const std::string& payload, bool retain, bool waited);
    static int _SubscribeOptions(const std::string& filter);
    void _Run();
    // One turn of the network thread: waits at most 50 ms for the socket or
    // a wake-up, then reads and writes what is ready.
    int _Loop();
    // Writes what a thread other than the network thread just queued, from
    // that thread: a message leaves without waiting for the network thread
    // to wake. When that thread is at work, or something is left to write,
    // it is woken instead. `mosq` is the caller's held handle (`_Use`).
    void _WriteNow(mosquitto* mosq);
    // Its part under the socket lock: true when nothing is left to write.
    // Never inlined: the library keeps no frame pointers, so the sanitizer's
    // stacks of the locks taken inside it lose the frame of the library's
    // caller, and must still show _WriteNow (see scripts/tsan.supp).
    __attribute__((noinline)) bool _WriteLocked(mosquitto* mosq);
    void _Wake();
    // The library handle for calls from this thread, null once closed, and
    // the shared hold of `m_useLock` that keeps it (none on the network
    // thread).
    struct Held {
        std::shared_lock<std::shared_mutex> hold;
        mosquitto* mosq = nullptr;
    };
    Held _Use();
    void _Shutdown();
    bool _Address(std::string& host, int& port) const;
    std::string _LoginMarker() const;
    // True when the marker was handled as a login marker (not passed on).
    bool _OnLoginMarker(const std::string& topic, const std::string& payload);

    ClientConfig m_config;
    IClientEvents* m_events;
    // Read by the threads that publish frames while the owner opens or
    // closes the client.
    std::atomic<mosquitto*> m_mosq{nullptr};
    // Held shared by every call into the library on `m_mosq` from a thread
    // other than the network thread (publishes, subscriptions, a drop), and
    // alone by Close while it destroys it: a camera may still be inside a
    // publish when its owner leaves the room. The network thread needs none:
    // Close destroys only once it has ended.
    std::shared_mutex m_useLock;
    // Held through Open and Close: the owner may close the client from
    // another thread as soon as it hears from it (a refusal, say), before
    // the call that opened it has returned.
    std::mutex m_lifeLock;
    std::thread m_thread;
    // Held by whoever calls the library on the connection's socket (reads,
    // writes, connects, the keep-alive; the library closes the socket inside
    // them), never while waiting for it. A publishing thread only tries it.
    std::mutex m_socketLock;
    // Wakes the network thread from its wait (an eventfd).
    int m_wakeFd = -1;
    // Bumped by every message, answer and publish of this connection: the
    // network thread's turns that saw one tell whether they come in a
    // stream, for which the thread spins rather than sleeps.
    std::atomic<uint64_t> m_traffic{0};
    KesBase::CStreamSpin m_spin;  // the network thread's

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_stop = false;
    bool m_connected = false;
    // Counts the connections lost: a publisher waits for its answer on the
    // connection it sent on.
    uint64_t m_epoch = 0;
    // Reported connected once: a later report is `again`.
    bool m_everConnected = false;
    // Reported as connected: the SUBACKs of this connection's subscriptions
    // came back. A channel that reports itself joined before that loses what
    // is sent to it right after.
    bool m_ready = false;
    std::set<int> m_pendingSubscriptions;
    bool m_refused = false;
    uint64_t m_holdUntil = 0;
    // Subscribed filters, each with whether it takes texts (worked out when
    // subscribed): a text published on one of those comes back to this
    // connection from the answer, and a publish matches only against them.
    std::map<std::string, bool> m_filters;
    // The texts (QoS 1) whose answer has not come, by mid: true while a
    // publisher waits for it. Recorded inside the publishing turn, so before
    // the answer can be read. An answer for a mid not recorded here is
    // nobody's and is dropped.
    std::map<int, bool> m_texts;
    std::map<int, int> m_acks;  // mid -> reason code, for waiting publishers
    // This connection's own messages, handed back when the broker accepts
    // them (it does not send them back: see Subscribe). Dropped with the
    // connection, as the broker's copies would be.
    struct OwnCopy {
        std::string topic;
        std::string payload;
        int copies = 0;
    };
    std::map<int, OwnCopy> m_ownCopies;
    // Held from a QoS 1 publish until its text is recorded: the answer
    // can come on the network thread before the library call returns.
    std::mutex m_publishLock;
    // The network thread's reports of the read in progress (_Report).
    std::vector<std::function<void()>> m_reports;
    std::string m_controlTopic;
    std::string m_clientId;
    // The login marker's topic (empty: no marker) and this login's stamp:
    // wall-clock microseconds, comparable between processes.
    std::string m_markerTopic;
    uint64_t m_loginStamp = 0;
    bool m_kicked = false;
};

}  // namespace KesRtcNet
