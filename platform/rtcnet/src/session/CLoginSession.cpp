/*
 * Runs one login over a broker connection: it makes a limited number of timed attempts, waits out
 * interruptions for a limited time, and reports the outcome through m_events. Connection events go
 * through CEvents to the task loop, which also runs the timers. m_sendLock guards m_client for
 * Publish, UserName and IsOpen. Close raises m_generation, and tasks and timers compare the value
 * they remember through _Current before acting, so those of a closed login have no effect.
 */
#include "CLoginSession.h"

#include "KesClock.h"
#include "Loglane.h"

namespace KesRtcNet {

// The connection's events, from its network thread to the loop, each with
// the generation of the login that opened the connection.
class CLoginSession::CEvents : public IClientEvents {
public:
    CEvents(CLoginSession* session, uint64_t generation) : m_session(session), m_generation(generation) {}
    void OnConnected(bool again) override {
        _Post([again](CLoginSession* s) { s->_OnConnected(again); });
    }
    void OnRefused(int) override {
        _Post([](CLoginSession* s) { s->_OnRefused(); });
    }
    void OnInterrupted() override {
        _Post([](CLoginSession* s) { s->_OnInterrupted(); });
    }
    void OnKicked() override {
        _Post([](CLoginSession* s) { s->_OnKicked(); });
    }
    void OnMessage(const std::string& topic, const std::string& payload, bool retained) override {
        if (retained) {
            return;  // messages are never kept by the broker; a retained one is not a message
        }
        // On this thread when the loop is idle: the usual case, and one
        // thread hand-over less on the way of every message.
        _Post(
            [topic, payload](CLoginSession* s) {
                // A subscription can deliver before the login has been reported; such messages are
                // not passed on.
                if (s->m_loggedIn) {
                    s->m_events->OnMessage(topic, payload);
                }
            },
            true);
    }

private:
    template <typename F>
    void _Post(F handle, bool here = false) {
        // Copies the session, generation and handler instead of capturing this, because the task
        // may run after these events have been replaced. The generation is checked when the task
        // runs, not when it is posted.
        auto task = [s = m_session, g = m_generation, handle] {
            if (s->_Current(g)) {
                handle(s);
            }
        };
        if (here) {
            m_session->m_loop.RunOrPost(std::move(task));
        } else {
            m_session->m_loop.Post(std::move(task));
        }
    }
    CLoginSession* m_session;
    uint64_t m_generation;
};

CLoginSession::CLoginSession(CTaskLoop& loop, ILoginSessionEvents* events) : m_loop(loop), m_events(events) {}

CLoginSession::~CLoginSession() {
    _CloseClient();
}

// Ends a login still in progress without an event, since Close reports nothing by itself.
void CLoginSession::Start(LoginSessionConfig config) {
    Close();
    m_config = std::move(config);
    m_attempt = 0;
    _Attempt();
}

// Sends no event; the methods below that end a login report the reason themselves afterwards.
void CLoginSession::Close() {
    _CancelTimers();
    _CloseClient();
    m_loggedIn = false;
    ++m_generation;
}

bool CLoginSession::IsOpen() const {
    std::lock_guard<std::mutex> guard(m_sendLock);
    return m_client != nullptr;
}

int CLoginSession::Publish(const std::string& topic, const std::string& payload) {
    std::lock_guard<std::mutex> guard(m_sendLock);
    return m_client ? m_client->Publish(topic, payload, false) : -1;
}

std::string CLoginSession::UserName() const {
    std::lock_guard<std::mutex> guard(m_sendLock);
    return m_client ? m_client->Config().userName : std::string();
}

// Filters are handed over before Open, so they are in place when the connection comes up. The
// client gets a bare pointer to its events, so m_clientEvents keeps them alive next to it.
void CLoginSession::_Attempt() {
    ++m_attempt;
    m_events->OnAttempt(m_attempt);
    auto events = std::make_unique<CEvents>(this, m_generation);
    auto client = std::make_shared<CClient>(m_config.client, events.get());
    for (const std::string& filter : m_config.filters) {
        client->Subscribe(filter);
    }
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        m_client = client;
    }
    m_clientEvents = std::move(events);
    client->Open();  // without a broker address the attempt simply times out
    uint64_t generation = m_generation;
    // With attemptMs 5000 and attempts 3, a broker that stays silent gives attempts at 0, 5 and 10
    // seconds and OnLoginFailed(false) at 15.
    m_attemptTimer = m_loop.PostAt(KesClock::NowMs() + m_config.attemptMs, [this, generation] {
        // The timer has fired, so its id is cleared first; a later cancel must not use it.
        m_attemptTimer = 0;
        if (_Current(generation)) {
            _OnAttemptTimeout();
        }
    });
}

void CLoginSession::_OnAttemptTimeout() {
    if (m_loggedIn) {
        return;
    }
    _CloseClient();
    if (m_attempt < m_config.attempts) {
        _Attempt();
        return;
    }
    Loglane::InfoLog("rtcnet: %s: the login gave up after %d attempts", m_config.client.userName.c_str(),
                     m_attempt);
    int attempts = m_attempt;
    Close();
    m_attempt = attempts;
    m_events->OnLoginFailed(false);
}

// The first connection completes the login and stops the attempt timer; a later one ends an
// interruption and stops the give-up timer.
void CLoginSession::_OnConnected(bool again) {
    if (!m_loggedIn) {
        if (m_attemptTimer != 0) {
            m_loop.Cancel(m_attemptTimer);
            m_attemptTimer = 0;
        }
        m_loggedIn = true;
        m_events->OnLoggedIn(m_attempt);
        return;
    }
    if (again) {
        if (m_giveUpTimer != 0) {
            m_loop.Cancel(m_giveUpTimer);
            m_giveUpTimer = 0;
        }
        m_events->OnReconnected();
    }
}

void CLoginSession::_OnRefused() {
    // Read before Close resets it: the same refusal is a failed login before OnLoggedIn and a lost
    // one after it.
    bool loggedIn = m_loggedIn;
    Close();
    if (loggedIn) {
        m_events->OnLoggedOut(ILoginSessionEvents::ELost::kRefused);
    } else {
        m_events->OnLoginFailed(true);
    }
}

void CLoginSession::_OnInterrupted() {
    if (!m_loggedIn) {
        return;
    }
    m_events->OnInterrupted();
    // Further interruptions keep the first deadline. With giveUpMs 30000, one at 0 and another at
    // 10 seconds without a reconnect between them still end the login at 30.
    if (m_giveUpTimer == 0) {
        uint64_t generation = m_generation;
        m_giveUpTimer = m_loop.PostAt(KesClock::NowMs() + m_config.giveUpMs, [this, generation] {
            m_giveUpTimer = 0;
            if (_Current(generation)) {
                _OnGiveUp();
            }
        });
    }
}

void CLoginSession::_OnGiveUp() {
    if (!m_loggedIn) {
        return;
    }
    Loglane::InfoLog("rtcnet: %s: the network stayed away; the login gave up",
                     m_config.client.userName.c_str());
    // Closing comes before the event, so a handler may call Start; in the reverse order, Close
    // would tear down the new login.
    Close();
    m_events->OnLoggedOut(ILoginSessionEvents::ELost::kGaveUp);
}

void CLoginSession::_OnKicked() {
    Close();
    m_events->OnLoggedOut(ILoginSessionEvents::ELost::kKicked);
}

void CLoginSession::_CancelTimers() {
    if (m_attemptTimer != 0) {
        m_loop.Cancel(m_attemptTimer);
    }
    if (m_giveUpTimer != 0) {
        m_loop.Cancel(m_giveUpTimer);
    }
    m_attemptTimer = 0;
    m_giveUpTimer = 0;
}

void CLoginSession::_CloseClient() {
    // The connection is closed, then this reference to it is dropped, and its events go last, as
    // the client calls them through a bare pointer. Without a client this does nothing harmful and
    // may be repeated.
    std::shared_ptr<CClient> client;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        client = std::move(m_client);
        m_client.reset();
        if (client) {
            // Under the lock: a publish never runs on a connection being
            // closed.
            client->Close();
        }
    }
    client.reset();
    m_clientEvents.reset();
}

}  // namespace KesRtcNet
