// The login of the main client and the start of the other client programs.
// It keeps the saved logins, the configuration, the role, the quit code of
// the live client, and the client facts that a worker gathers once at start
// (the first login waits for them). One login runs at a time on the login
// worker, which sends the request and waits up to 30 s of clock time for the
// answer parsers to move the state on; the state changes become messages to
// the current login window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <windows.h>

#include "CLoginInfo.h"
#include "CWorkersEnded.h"

class CConfigIni;

struct LoginRequest {
    std::wstring account;
    std::wstring password;
    int role = 0;
    unsigned char autologin = 0;
    unsigned char savepwd = 0;
    std::wstring token;
};

class CLoginLogic {
public:
    CLoginLogic();
    ~CLoginLogic();

    CLoginLogic(const CLoginLogic&) = delete;
    CLoginLogic& operator=(const CLoginLogic&) = delete;

    // Reads the own file version, starts the client-facts worker when the
    // facts are not known yet, loads the saved logins and the configuration
    // and prepares the browser's user agent and WebGL choice.
    void Init();
    // Stops and joins the login worker and the client-facts worker and lets
    // go of what the login holds.
    void Uninit();
    // Wakes the login worker through its stop flag and joins it; a waiting
    // login then ends without a message. A time-out it is reporting to the
    // login window meanwhile is handled while this waits. The composition
    // root calls it before the transfer pools go.
    void StopLoginWorker();

    // Waits for the client facts, moves the state to 1 and has the worker
    // send the login request (token login when `tokenLogin`). The window
    // argument is not used.
    void StartLogin(HWND window, bool tokenLogin);
    // The request for the role and flags: token login with the session's
    // token and secret for a link, automatic login, the signed password
    // login; for teachers the token validation or the password's digest.
    void SendLoginRequest();
    // State 3: the pending login becomes the current account and, unless
    // it came from a link, the saved login.
    void OnLoginSuccess();
    void SaveLoginInfo();
    // The saved-login file afterwards holds `record` only (nothing for null).
    void ReplaceSavedLogin(const CLoginRecord* record);
    // After a failed login: the account is kept without password, token or
    // flags; an empty account clears every saved login.
    void ForgetLogin(const std::wstring& account);
    void RequestUserSecret();
    void CheckVersion();
    void RequestOssConfig();
    bool HasUpdate() const;
    // 1093 with 1 to the current login window: the login part is done.
    void NotifyLoginWndReady();

    // Starts KestrinLive with the session line of the current login; FALSE
    // on failure with the system error in *errorOut (the lesson fields stay
    // stored).
    BOOL EnterClassRoom(const std::wstring& lessonId, const std::wstring& lessonName,
                        const std::wstring& ideMode, DWORD* errorOut);
    // Starts the homework client with its own entry set.
    BOOL EnterHomework(DWORD* errorOut);
    // The MD5 text (lower case) of a teacher password in the ANSI code page;
    // characters the code page lacks count as "?".
    static std::string TeacherPasswordDigest(const std::wstring& password);

    // Waits until the client facts are known (at once when they are).
    void WaitClientFacts();
    bool HasClientFacts() const;

    // "%d.%d.%d.%d" of the program's version note; "0.0.0.1" without one.
    static std::wstring ReadFileVersion();

    CLoginInfo* GetLoginInfo() { return &m_loginInfo; }
    std::shared_ptr<CConfigIni> GetConfig() const { return m_config; }
    void SaveConfig();
    void SetDeviceChecked(bool value);
    void SetTeacherRole(bool value);
    void SetOnlineFlag(bool value);
    void SetCameraId(const std::string& id);
    void SetMicrophoneId(const std::string& id);
    void SetSpeakerId(const std::string& id);
    std::string GetCameraId() const;
    std::string GetMicrophoneId() const;

    int GetRole() const { return m_role.load(); }
    void SetRole(int role) { m_role = role; }
    int GetQuitCode() const { return m_quitCode.load(); }
    void SetQuitCode(int code) { m_quitCode = code; }
    bool IsLinkLogin() const { return m_linkLogin.load(); }
    void SetLinkLogin(bool value) { m_linkLogin = value; }
    int GetAttemptCount() const { return m_attemptCount.load(); }
    int GetLoginState() const { return m_loginState.load(); }
    void SetLoginRequest(const LoginRequest& request);

    // The login state, reported by the answer parsers: a late answer after a
    // time-out (state 2) changes nothing; 2 and 4 send 1030 (wParam, text),
    // 3 sends 1028 and 7 sends 1027 to the current login window.
    void SetLoginState(int state, intptr_t wParam, const std::wstring& text);
    // 1093 with 0 to the current login window: the version check is over.
    void NotifyVersionChecked();
    // Tests: the worker's time-out (clock milliseconds) instead of 30 s, and
    // `atDeadline` run on the worker once it has decided that the time is
    // up, before the state moves (an empty function runs nothing).
    void SetDeadlineForTesting(uint64_t timeoutMs, std::function<void()> atDeadline);
    // SendMessageW; 0 without a window.
    static LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LoginRequest GetLoginRequest() const;

private:
    void _GatherClientFacts();
    void _LoginWorker();
    // The messages and the success step of a state just entered.
    void _ReportState(int state, intptr_t wParam, const std::wstring& text);
    bool _StartProgram(const wchar_t* program, const std::wstring& arguments, DWORD* errorOut);

    // The login worker: one thread, started by the first login, that sends
    // each ordered request and watches its state until the time-out.
    std::mutex m_loginLock;
    std::condition_variable m_loginChanged;
    std::thread m_loginWorker;
    CWorkersEnded m_loginWorkerEnded;
    bool m_loginOrdered = false;
    bool m_loginStop = false;
    // No answer within this many clock milliseconds: the login failed.
    uint64_t m_timeoutMs = 30000;
    std::function<void()> m_atDeadline;

    std::atomic<bool> m_linkLogin{false};
    std::atomic<bool> m_tokenLogin{false};
    std::atomic<int> m_attemptCount{0};
    std::atomic<int> m_loginState{4};
    std::atomic<int> m_role{0};

    mutable std::mutex m_factsLock;
    std::condition_variable m_factsChanged;
    bool m_factsPending = false;
    std::thread m_factsWorker;

    CLoginInfo m_loginInfo;
    std::shared_ptr<CConfigIni> m_config;
    mutable std::mutex m_requestLock;
    LoginRequest m_request;
    std::atomic<int> m_quitCode{0};
};
