// The student's device check in this process, on its real neighbours: the
// engine stand-in over a private broker, the real recognition library
// against the recognition services' stand-in, and the device requests
// against the lesson service. Each test writes its machine facts and scripts
// the services; a dialog is driven by steps that run after each of its
// messages, on its own thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDeviceCheckDlg.h"
#include "CDeviceCheckDlgTea.h"
#include "STabCtrl.h"
#include "SUiDriver.h"
#include "CloudTestServer.h"

namespace devtest {

// A step: when `ready` holds after a message, `act` runs (once).
struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// The scripted dialog that runs now (nullptr when none). A step is looked at
// only after a message of its dialog: what comes from elsewhere, such as a
// request reaching the services' stand-in, wakes it so that a step waiting
// for it is looked at again.
inline std::atomic<HWND>& ScriptedWindow() {
    static std::atomic<HWND> window{nullptr};
    return window;
}
inline void WakeScript() {
    if (HWND window = ScriptedWindow().load()) {
        ::PostMessageW(window, WM_NULL, 0, 0);
    }
}

// A dialog with its script. A watchdog closes it when the script stalls.
template <class Dialog>
class CScripted : public Dialog {
public:
    std::vector<Step> steps;
    size_t next = 0;
    std::function<void(UINT, WPARAM)> onMessage;  // after each message

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override {
        BOOL handled = Dialog::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
        if (uMsg == WM_INITDIALOG) {
            m_window = this->m_hWnd;
            ScriptedWindow() = this->m_hWnd;
            this->PostMessage(WM_NULL);
        }
        if (onMessage) {
            onMessage(uMsg, wParam);
        }
        if (this->IsModalRunning() && !this->m_bEnded && uMsg != WM_INITDIALOG && next < steps.size() &&
            steps[next].ready()) {
            Step& step = steps[next++];
            step.act();
            // Go on evaluating even when nothing else arrives.
            this->PostMessage(WM_NULL);
        }
        return handled;
    }

    // Runs the dialog; false when the watchdog had to close it. The bound
    // only ends a stalled script: a whole check under ThreadSanitizer on two
    // busy processors takes over a minute (the test's own limit is 300 s).
    bool Run(INT_PTR& result, int boundSeconds = 200) {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!done.wait_for(guard, std::chrono::seconds(boundSeconds), [&] { return finished; })) {
                m_stalled = true;
                if (HWND target = m_window.load()) {
                    ::PostMessageW(target, WM_CLOSE, 0, 0);
                }
            }
        });
        result = this->DoModal(nullptr);
        ScriptedWindow() = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        done.notify_all();
        watchdog.join();
        if (m_stalled) {
            ADD_FAILURE() << "the script stalled before step " << next
                          << (next < steps.size() ? " \"" + steps[next].name + "\"" : std::string());
        }
        return !m_stalled;
    }
    bool Visible(const wchar_t* name) {
        SOUI::SWindow* child = this->FindChildByName(name);
        return child != nullptr && child->IsVisible(TRUE);
    }
    bool Enabled(const wchar_t* name) {
        SOUI::SWindow* child = this->FindChildByName(name);
        return child != nullptr && !child->IsDisabled(TRUE);
    }
    bool Click(const wchar_t* name) { return SOUI::SUiDriver::Click(this, name) != FALSE; }
    std::wstring Text(const wchar_t* name) {
        SOUI::SWindow* child = this->FindChildByName(name);
        return child != nullptr ? std::wstring(child->GetWindowText().c_str()) : std::wstring();
    }
    // The page of "checkProcess" while "checkCtrl" shows the checks, else -1.
    int Process() {
        auto* process = SOUI::sobj_cast<SOUI::STabCtrl>(this->FindChildByName(L"checkProcess"));
        auto* outer = SOUI::sobj_cast<SOUI::STabCtrl>(this->FindChildByName(L"checkCtrl"));
        if (outer == nullptr || process == nullptr || outer->GetCurSel() != 1) {
            return -1;
        }
        return process->GetCurSel();
    }
    // The student's pages: 0 before the checks.
    int Page() { return Process() < 0 ? 0 : Process(); }

private:
    std::atomic<bool> m_stalled{false};
    std::atomic<HWND> m_window{nullptr};
};

using CScriptedCheckDlg = CScripted<CDeviceCheckDlg>;
using CScriptedTeacherDlg = CScripted<CDeviceCheckDlgTea>;

class DeviceCheckTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Machine facts: {"speakers": [...], ...}.
    void WriteFacts(const std::string& json);
    // The recognition services' answers from now on.
    void SetSpeechText(const std::string& text);  // "" answers a failure
    void SetFaceCount(int faces);
    // The saved configuration's device ids.
    void SaveIds(const std::string& microphone, const std::string& camera);
    // Speech configuration answers are held (never sent) while on.
    void HoldSpeechConfig(bool hold);
    // Face answers wait until released (once per program).
    void StallFaceAnswers();
    void ReleaseFaceAnswers();
    size_t FaceRequests();
    // The configuration answers: the next `count` speech answers are `text`.
    void FailSpeechConfig(int count, const std::string& text);
    // The reports the service kept, waiting up to the bound for `count`.
    std::vector<std::string> WaitReports(size_t count);
    std::string DeviceCheckFile(const char* name) const;
};

}  // namespace devtest
