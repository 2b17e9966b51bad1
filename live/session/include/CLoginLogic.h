// The classroom session: identity, signalling and media session, outgoing
// message queue. What the start-up, the composition root and the leave
// sequence need is here so far; the classroom logic grows it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

class CSignalMsgMgr;

class CLoginLogic {
public:
    CLoginLogic();
    virtual ~CLoginLogic();
    CLoginLogic(const CLoginLogic&) = delete;
    CLoginLogic& operator=(const CLoginLogic&) = delete;

    // 0 student, 1 teacher, 2 assistant (the command line's "identity").
    void SetIdentity(int identity) { m_identity = identity; }
    int GetIdentity() const { return m_identity; }

    // Runs once after the command line was parsed, before the browser
    // starts: client configuration, saved practice fields, browser user
    // agent and WebGL switch.
    void InitBegin();
    // Lesson start: the lesson's media engine, its device configuration
    // and the live window as receiver of its events.
    void Init();
    // The window that receives the media events (also the engine's).
    void SetMainHwnd(HWND hwnd);
    HWND GetMainHwnd() const { return m_mainHwnd; }
    // Joins the media room of the session data; 0 when the engine accepted
    // the join (or one is already under way).
    int JoinChannel();
    // The live window's join-success handler: the streams are configured.
    void OnChannelJoined(bool joined, uint32_t uid);
    bool IsChannelJoined() const { return m_channelJoined; }
    bool IsJoining() const { return m_joining; }
    // The live window's exit: the media engine is released.
    void UninitMediaEngine();
    // Leaves the lesson: media, signalling and the server. Runs once; a
    // second call finds the session already leaving and does nothing.
    void Leave();
    // Part of leaving: stops signalling and the sender.
    void ExitSignal();

    bool IsLeaving() const { return m_leaving; }

    // The session's signalling manager (made by InitBegin); empty before.
    std::shared_ptr<CSignalMsgMgr> GetSignalMsgMgr() const { return m_signalMsgMgr; }

private:
    std::shared_ptr<CSignalMsgMgr> m_signalMsgMgr;
    std::atomic<bool> m_leaving{false};
    int m_identity = 0;
    HWND m_mainHwnd = nullptr;
    bool m_joining = false;
    bool m_channelJoined = false;
};
