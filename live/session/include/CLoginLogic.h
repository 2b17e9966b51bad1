// The classroom session: identity, signalling and media session, outgoing
// message queue. What the start-up, the composition root and the leave
// sequence need is here so far; the classroom logic grows it.
#pragma once

#include <windows.h>

#ifndef WM_LIVE_USER_JOINED
#define WM_LIVE_USER_JOINED 1031
#endif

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

    // The members answer: sorts the room users and posts WM_LIVE_USER_JOINED
    // (wParam uid) to the live window.
    void PostUserJoined(int uid);
    // The class-over bell and the score report, re-armed by the class
    // settings answers (on the REST worker). The bell is armed only while the
    // session is in the media channel. Delays in milliseconds; -1 when not
    // armed.
    void StartBellTimer(int64_t delayMs);
    void StopBellTimer();
    int64_t GetBellDelay() const { return m_bellDelayMs; }
    void StartEncourageTimer(int64_t delayMs);
    void StopEncourageTimer();
    int64_t GetEncourageDelay() const { return m_encourageDelayMs; }

    // The session's signalling manager (made by InitBegin); empty before.
    std::shared_ptr<CSignalMsgMgr> GetSignalMsgMgr() const { return m_signalMsgMgr; }

private:
    std::shared_ptr<CSignalMsgMgr> m_signalMsgMgr;
    std::atomic<bool> m_leaving{false};
    int m_identity = 0;
    HWND m_mainHwnd = nullptr;
    bool m_joining = false;
    std::atomic<bool> m_channelJoined{false};
    std::atomic<int64_t> m_bellDelayMs{-1};
    std::atomic<int64_t> m_encourageDelayMs{-1};
};
