// The life cycle of one login connection of a signalling stand-in: timed
// attempts, the automatic reconnection and its give-up, a refusal, a newer
// login elsewhere ("kicked") and the close. The connection's events are
// posted to the facade's task loop with the login's generation; those of an
// older login are dropped here, in one place, so a facade only sees the
// events of its current login, on its SDK thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CClient.h"
#include "CTaskLoop.h"

namespace KesRtcNet {

// Every event comes on the session's task loop.
class ILoginSessionEvents {
public:
    virtual ~ILoginSessionEvents() = default;
    // An attempt starts; `attempt` counts from 1.
    virtual void OnAttempt(int attempt) { (void)attempt; }
    // The first connection of this login; `attempt` counts from 1.
    virtual void OnLoggedIn(int attempt) { (void)attempt; }
    // Back after an interruption.
    virtual void OnReconnected() {}
    // Lost after the login; the connection is trying again until the
    // give-up time.
    virtual void OnInterrupted() {}
    // Before the login: the broker refused the account or its credential
    // (`refused`), or every attempt timed out. The session is closed.
    virtual void OnLoginFailed(bool refused) { (void)refused; }
    // After the login: refused on a reconnect, given up, or kicked by a
    // newer login of the account. The session is closed.
    enum class ELost { kRefused, kGaveUp, kKicked };
    virtual void OnLoggedOut(ELost why) { (void)why; }
    virtual void OnMessage(const std::string& topic, const std::string& payload) {
        (void)topic, (void)payload;
    }
};

struct LoginSessionConfig {
    ClientConfig client;
    std::vector<std::string> filters;
    // Each attempt waits this long for the connection; after the last, the
    // login failed.
    uint64_t attemptMs = 30000;
    int attempts = 1;
    // How long an interrupted login keeps trying.
    uint64_t giveUpMs = 60000;
};

class CLoginSession {
public:
    // `loop` and `events` outlive the session.
    CLoginSession(CTaskLoop& loop, ILoginSessionEvents* events);
    ~CLoginSession();
    CLoginSession(const CLoginSession&) = delete;
    CLoginSession& operator=(const CLoginSession&) = delete;

    // Loop thread. Closes whatever login there was and starts a new one.
    void Start(LoginSessionConfig config);
    // Loop thread. Cancels the timers and closes the connection; nothing of
    // this login is reported any more.
    void Close();
    bool IsLoggedIn() const { return m_loggedIn; }
    bool IsOpen() const;

    // Any thread: QoS 1 on the login connection; the broker's reason code,
    // or -1 without a connection or an answer.
    int Publish(const std::string& topic, const std::string& payload);
    // The login connection's user name ("" without a login).
    std::string UserName() const;

private:
    class CEvents;
    void _Attempt();
    // True when `generation` is the current login's.
    bool _Current(uint64_t generation) const { return generation == m_generation; }
    void _OnConnected(bool again);
    void _OnRefused();
    void _OnInterrupted();
    void _OnKicked();
    void _OnAttemptTimeout();
    void _OnGiveUp();
    void _CancelTimers();
    void _CloseClient();

    CTaskLoop& m_loop;
    ILoginSessionEvents* m_events;
    LoginSessionConfig m_config;
    // Loop thread only.
    uint64_t m_generation = 0;
    int m_attempt = 0;
    bool m_loggedIn = false;
    uint64_t m_attemptTimer = 0;
    uint64_t m_giveUpTimer = 0;
    std::unique_ptr<CEvents> m_clientEvents;
    // The connection, read by senders; publishing and closing exclude each
    // other, so that no publish runs on a connection being destroyed.
    mutable std::mutex m_sendLock;
    std::shared_ptr<CClient> m_client;
};

}  // namespace KesRtcNet
