// The classroom session: identity, signalling and media session, outgoing
// message queue. Only what the start-up and the composition root need is
// here so far; the classroom logic grows it.
#pragma once

#include <atomic>

class CLoginLogic {
public:
    CLoginLogic();
    virtual ~CLoginLogic();

    void SetIdentity(int identity) { m_identity = identity; }
    int GetIdentity() const { return m_identity; }

    // Runs once after the command line was parsed, before the browser starts.
    void InitBegin();
    // Leaves the lesson: media, signalling and the server.
    void Leave();

    bool IsLeaving() const { return m_leaving; }

private:
    std::atomic<bool> m_leaving{false};
    int m_identity = 0;
};
