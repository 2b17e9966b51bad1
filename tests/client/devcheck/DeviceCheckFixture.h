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
#include "CloudTestServer.h"

namespace devtest {

// A step: when `ready` holds after a message, `act` runs (once).
struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// The dialog with its script. A watchdog closes it when the script stalls.
class CScriptedCheckDlg : public CDeviceCheckDlg {
public:
    std::vector<Step> steps;
    size_t next = 0;
    std::function<void(UINT)> onMessage;

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;
    // Runs the dialog; false when the watchdog had to close it.
    bool Run(INT_PTR& result, int boundSeconds = 60);
    bool Visible(const wchar_t* name);
    bool Click(const wchar_t* name);
    int Page();
    std::wstring Text(const wchar_t* name);

private:
    std::atomic<bool> m_stalled{false};
};

class DeviceCheckTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Machine facts: {"speakers": [...], ...}.
    void WriteFacts(const std::string& json);
    // The recognition services' answers from now on.
    void SetSpeechText(const std::string& text);  // "" answers a failure
    void SetFaceCount(int faces);
    // The configuration answers: the next `count` speech answers are `text`.
    void FailSpeechConfig(int count, const std::string& text);
    // The reports the service kept, waiting up to the bound for `count`.
    std::vector<std::string> WaitReports(size_t count);
    std::string DeviceCheckFile(const char* name) const;
};

}  // namespace devtest
