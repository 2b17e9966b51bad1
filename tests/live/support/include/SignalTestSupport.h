// What the signalling tests share: lines recorded from any thread with
// bounded waits, an event handler that records the manager's reports, a
// user-interface thread that runs tasks, and scripted channels.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CEventLines.h"
#include "ISignalFactory.h"
#include "ISignalMsg.h"
#include "ISignalMsgEventHandler.h"

using CLines = kestest::CEventLines;

// "ready", "failed <code> <type>:<scode>:<ecode>,...", "reconnecting",
// "msg <uid> <text>".
class CRecordingHandler : public ISignalMsgEventHandler {
public:
    void OnSignalReady() override { lines.Add("ready"); }
    void OnSignalFailed(int code, std::map<int, SignalFailInfo> errors) override {
        std::string line = "failed " + std::to_string(code);
        for (const auto& [type, info] : errors) {
            line += " " + std::to_string(type) + ":" + std::to_string(info.scode) + ":" +
                    std::to_string(info.ecode);
        }
        lines.Add(line);
    }
    void OnSignalReconnecting() override { lines.Add("reconnecting"); }
    void OnReceiveMsg(std::string text, uint32_t uid) override {
        lines.Add("msg " + std::to_string(uid) + " " + text);
    }
    void OnSignalCreateFailed(int code) override { lines.Add("createFailed " + std::to_string(code)); }
    CLines lines;
};

// A thread with a message loop; Run executes a task there and waits.
class CUiThread {
public:
    CUiThread();
    ~CUiThread();
    void Run(const std::function<void()>& task);
    DWORD ThreadId() const { return m_threadId; }

private:
    static LRESULT CALLBACK _Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    std::thread m_thread;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
};

// A channel that records every call as "<call> <type>" and does nothing.
class CScriptedSignal : public ISignalMsg {
public:
    CScriptedSignal(int type, CLines* log) : ISignalMsg("app"), m_type(type), m_log(log) {}
    void Init() override { _Log("init"); }
    void Login() override { _Log("login"); }
    void Relogin() override { _Log("relogin"); }
    void Exit() override { _Log("exit"); }
    void SendMsg(const std::string& text) override { _Log("send", " " + text); }
    bool JoinChannel() override {
        _Log("join");
        return true;
    }
    bool LeaveChannel() override {
        _Log("leave");
        return true;
    }
    void SetUser(std::string account, std::string token) override {
        m_account = std::move(account);
        m_token = std::move(token);
    }
    void SetChannel(std::string channelId) override { m_channelId = std::move(channelId); }
    void SetCallBack(ISignalMsgCallBack*) override {}
    const std::string& Account() const { return m_account; }

private:
    void _Log(const char* call, const std::string& extra = std::string()) {
        m_log->Add(std::string(call) + " " + std::to_string(m_type) + extra);
    }
    int m_type;
    CLines* m_log;
};

class CScriptedFactory : public ISignalFactory {
public:
    CScriptedFactory(int type, CLines* log) : ISignalFactory("Scripted"), m_type(type), m_log(log) {}
    int GetType() override { return m_type; }
    std::shared_ptr<CScriptedSignal> Product() { return m_made; }

protected:
    std::shared_ptr<ISignalMsg> _Make(const std::string&) override {
        m_made = std::make_shared<CScriptedSignal>(m_type, m_log);
        return m_made;
    }

private:
    int m_type;
    CLines* m_log;
    std::shared_ptr<CScriptedSignal> m_made;
};
