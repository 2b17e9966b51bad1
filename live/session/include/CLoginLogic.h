// The classroom session: identity, signalling and media session, outgoing
// message queue. What the start-up, the composition root and the leave
// sequence need is here so far; the classroom logic grows it.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CUserTempData.h"
#include "LiveMessages.h"

class CAbstractTimer;
class CConfigIni;
class CMsgHandled;
class CReportEncourageTimer;
class CSignalMsgMgr;
class ISignalMsgEventHandler;
struct cJSON;

// One classroom message that passed the reading rules: the word, and the
// parameters inside the parsed tree that this object owns.
class CReceivedOpMsg {
public:
    CReceivedOpMsg() = default;
    ~CReceivedOpMsg();
    CReceivedOpMsg(const CReceivedOpMsg&) = delete;
    CReceivedOpMsg& operator=(const CReceivedOpMsg&) = delete;

    const std::string& GetOpType1() const { return m_opType1; }
    // The "opParam1" member (an object, or a text for the rare text form).
    cJSON* GetParam() const { return m_param; }
    // The message's "msgID", when it has one.
    bool HasMsgId() const { return m_hasMsgId; }
    const std::string& GetMsgId() const { return m_msgId; }

private:
    friend class CLoginLogic;
    void Reset(cJSON* root);

    cJSON* m_root = nullptr;
    cJSON* m_param = nullptr;
    std::string m_opType1;
    std::string m_msgId;
    bool m_hasMsgId = false;
};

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
    // agent and WebGL switch, the signal manager.
    bool InitBegin();
    // The class-over bell (the composition root gives the one that plays
    // the sound).
    void SetBellTimer(std::unique_ptr<CAbstractTimer> timer);

    void SetSignalMsgEventHandler(const std::shared_ptr<ISignalMsgEventHandler>& handler);
    // The REST requests of the session's start.
    void RequestLiveToken();
    void RequestOssConfig();
    void RequestIncentiveItemList();
    void RequestRefreshToken();
    void RequestClassConf();
    void RequestClassMembers(int uid);
    // The enter-lesson answer: 3 stored, 4 failed with code and text.
    void OnEnterLessonResult(uint8_t status, int code, const wchar_t* message);
    // The quit request's answer (any outcome) ends Leave's wait for it.
    void OnQuitClassRoomDone();
    // Creates the channels and starts the threads, once.
    bool InitSignal();
    // Starts signalling, or logs the channels in again.
    void StartSignal();
    bool IsSignalInited() const { return m_signalInited; }
    // The teacher's class-start button.
    bool StartLesson();
    bool IsLessonStarted() const { return m_lessonStarted; }
    std::shared_ptr<CConfigIni> GetConfig() const { return m_config; }
    void SaveConfig();
    void LoadTempData();
    void SaveTempData();
    CUserTempData* GetTempData() { return &m_tempData; }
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
    // Part of leaving: drops the queued messages, stops the sender and
    // expiry threads and joins them, then stops signalling.
    void ExitSignal();

    // ---- the outgoing queue and the handled-message registry ----
    // Starts the sender and the expiry thread once (InitSignal does).
    void StartMsgThreads();
    // Where the sender hands each text; the signal manager unless replaced
    // (the tests and the benchmark watch the sends here).
    void SetMsgSinkForTesting(std::function<void(const std::string&)> sink);
    // True when the id was seen within its lifetime (the caller drops the
    // message); otherwise records it and returns false.
    bool CheckMsgHandled(const std::string& msgId);
    // Number of registry sweeps so far; waits until at least `count` ran or
    // `timeoutMs` of clock time passed, and returns the number.
    uint64_t WaitForSweeps(uint64_t count, uint64_t timeoutMs);
    size_t GetQueuedCount();

    // ---- the classroom envelope ----
    // The reading rules for a text that signalling delivered from the
    // account `senderUid`: well-formed, a known version, a teacher-only
    // word only from the teacher, and an id not handled before. True when
    // the role logic should handle `out`.
    bool ReadOpMessage(const std::string& text, uint32_t senderUid, CReceivedOpMsg& out);

    bool SendOpMsg(const char* opType1, cJSON* param);
    bool SendOpText(const char* opType1, const char* text);
    char* MakeUserListText(int uid);
    void SendUpdatingMedal(int uid, int medalId);
    void SendGettingMedal(int uid, int medalId);
    void SendUpdatingOrnament(int uid, int ornamentId);
    void SendUsingOrnament(int uid, int ornamentId);
    void SendGettingBlocks(int uid, double blocks, const char* description);
    void SendGivingGift(int fromUid, int recvUid, int giftId);
    void SendEnlargeVideo(int uid);
    void SendUserState(const char* text);
    void SendUploadLog(const char* text);
    void SendUploadLogEcho(const char* text, int recvUid, int fromUid);
    void SendClassExcitation(const char* text);
    void SendExcitationEcho(const char* text, int recvUid, int fromUid);
    void SendShareApp(bool open, HWND window, int recvUid);
    void SendPractice(const char* text, int practiceId, int recvUid, bool isNew);
    void SendBrushResponse(bool open);
    void SendMicrophoneResponse(bool open);
    void SendCamera(bool open, int uid);
    void SendBrushRequest(bool open, int uid);
    void SendMicrophoneRequest(bool open, int uid);
    void SendStudentShow(bool open, int uid);
    void SendShareStudentAll(bool open, int type);
    void SendShareStudent(bool open, int uid, int type);
    void SendShareTeacher(bool open);
    void SendWhiteBoardSwitch(bool open);
    void SendWhiteBoard(const char* opType2, const char* text);
    void SendPPTSwitch(bool open);
    void SendPPT(const char* opType2, const char* text);
    void SendCoding(bool open);
    void SendForceExit(int recvUid);
    // Peer messages to one account, sent at once past the queue.
    bool SendP2POpMsg(const char* opType1, cJSON* param, int uid);
    bool SendP2PMsg(const char* opType1, const char* text, int uid);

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
    // The score report: stops the timer, then arms it with the delay.
    void StartEncourageTimer(int64_t delayMs);
    void StopEncourageTimer();
    int64_t GetEncourageDelay() const { return m_encourageDelayMs; }

    // The session's signalling manager (made by InitBegin); empty before.
    std::shared_ptr<CSignalMsgMgr> GetSignalMsgMgr() const { return m_signalMsgMgr; }
    CReportEncourageTimer* GetEncourageTimer() const { return m_encourageTimer.get(); }

private:
    cJSON* _MakeOpMessage(const char* opType1);
    cJSON* _MakeUserList(int uid);
    bool _SendP2PMsg(cJSON* envelope, int uid);
    bool _AddWaitMsg(char* text);
    bool _AddWaitJson(cJSON* json);
    char* _PopWaitMsg();
    void _ClearWaitMsg();
    void _SendMsgThread();
    void _ClearMsgHandledThread();
    std::shared_ptr<CMsgHandled> _GetMsgHandledLocked(const std::string& msgId);
    int _ClearExpiredMsgHandled();
    void _StopMsgThreads();
    uint32_t _OwnUid() const;

    std::shared_ptr<CSignalMsgMgr> m_signalMsgMgr;
    std::atomic<bool> m_leaving{false};
    std::atomic<int> m_identity{0};
    std::atomic<HWND> m_mainHwnd{nullptr};
    std::atomic<bool> m_joining{false};
    std::atomic<bool> m_channelJoined{false};
    std::atomic<int64_t> m_bellDelayMs{-1};
    std::atomic<int64_t> m_encourageDelayMs{-1};
    std::atomic<bool> m_lessonStarted{false};
    std::atomic<bool> m_signalInited{false};
    std::shared_ptr<CConfigIni> m_config;
    std::weak_ptr<ISignalMsgEventHandler> m_eventHandler;
    std::mutex m_handlerLock;
    CUserTempData m_tempData;
    std::unique_ptr<CAbstractTimer> m_bellTimer;
    std::unique_ptr<CReportEncourageTimer> m_encourageTimer;
    // Leave waits for the quit request's answer.
    std::mutex m_quitLock;
    std::condition_variable m_quitDone;
    bool m_quitAnswered = false;

    // The outgoing queue owns each text (a cJSON print buffer) until it is
    // sent or dropped; m_wake wakes the sender (queue not empty, or leaving).
    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::deque<char*> m_waitMsgs;
    std::atomic<bool> m_stopThreads{false};
    std::function<void(const std::string&)> m_sink;
    // Handled ids: looked up and recorded under one lock.
    std::mutex m_handledLock;
    std::condition_variable m_sweepCv;
    std::map<std::string, std::shared_ptr<CMsgHandled>> m_handled;
    uint64_t m_sweeps = 0;
    const uint64_t m_handledLifetimeMs = 600000;
    std::mutex m_threadLock;
    std::thread m_sendThread;
    std::thread m_clearThread;
};
