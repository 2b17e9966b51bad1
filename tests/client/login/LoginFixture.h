// What the login tests share: the lesson service on a loopback server, the
// composition root built against it, and a plain window that stands for the
// login window and records what the login logic sends it.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCaptureSink.h"
#include "CLessonService.h"
#include "CLoginInfo.h"
#include "CLoopbackHttpServer.h"
#include "CRecordingWindow.h"
#include "Waiters.h"

namespace logintest {

using kestest::CRecordingWindow;
using kestest::SeenMessage;

inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    return kestest::PumpMessagesUntil(done, bound);
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Options of the service, before it is made.
    virtual void Configure(kestest::LessonServiceOptions& /*options*/) {}

    const kestest::LessonParticipant& Who(const std::string& role) const;
    // Runs `action` and pumps until `message` arrived; its first record.
    SeenMessage Await(UINT message, const std::function<void()>& action);
    // The saved-login file as it is on disk now.
    std::unique_ptr<CLoginInfo> SavedLogins() const;
    // Pumps until `count` REST answers have been parsed.
    bool WaitForAnswers(size_t count);
    std::vector<std::string> ServiceLines();

    kestest::CLoopbackHttpServer m_server;
    std::unique_ptr<kestest::CLessonService> m_service;
    std::unique_ptr<CRecordingWindow> m_window;
    std::unique_ptr<Loglane::CCaptureSink> m_log;

private:
    std::mutex m_linesLock;
    std::vector<std::string> m_lines;
};

}  // namespace logintest
