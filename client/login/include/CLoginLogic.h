// The login of the main client and the start of the other client programs.
// This part holds what the login keeps: the saved logins, the configuration,
// the role, the quit code of the live client, and the client facts that a
// worker gathers once at start (the first login waits for them).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <windows.h>

#include "CLoginInfo.h"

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
    // Joins the client-facts worker and lets go of what the login holds.
    void Uninit();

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
    // SendMessageW; 0 without a window.
    static LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LoginRequest GetLoginRequest() const;

private:
    void _GatherClientFacts();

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
