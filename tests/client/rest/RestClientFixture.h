// What the REST client's tests share: a loopback service that records each
// request as it arrived and answers from a script, a real window that stands
// for the login window and the device-check dialog, and the fixture that
// builds the composition root against the service.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CLoopbackHttpServer.h"
#include "CRecordingWindow.h"
#include "CCaptureSink.h"
#include "Waiters.h"

namespace resttest {

// Credentials of the tests; no log line may ever hold them.
extern const char kToken[];
extern const char kSecret[];

struct SeenRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // as sent
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // in order
    std::vector<std::string> HeaderValues(const std::string& name) const;
};

struct ScriptedAnswer {
    int status = 200;
    std::string body = "{\"code\":0}";
    bool silentClose = false;             // close the connection without an answer
    std::shared_ptr<kestest::Gate> hold;  // answer only once it opens
};

using kestest::SeenMessage;
// A real window that stands for the login window and the device-check dialog.
using CMessageWindow = kestest::CRecordingWindow;

class RestClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The service's routes, before it listens; by default the scripted
    // answers.
    virtual void RegisterRoutes(httplib::Server& server);

    // Sets what `path` answers from now on.
    void Script(const std::string& path, const ScriptedAnswer& answer);
    std::vector<SeenRequest> Seen();
    // Pumps until `count` requests reached the service and every dispatched
    // answer has been handled (the log line after each parser).
    bool WaitForAnswers(size_t count);
    std::string ApiHost() const;

    kestest::CLoopbackHttpServer m_server;
    std::unique_ptr<CMessageWindow> m_window;
    std::unique_ptr<Loglane::CCaptureSink> m_log;

private:
    std::mutex m_lock;
    std::map<std::string, ScriptedAnswer> m_script;
    std::vector<SeenRequest> m_seen;
};

}  // namespace resttest
