/*
 * Puts a loopback HTTP service and a real message window around the client's composition root, so
 * that a test can send requests and look at what arrived. The service's handler stores a copy of
 * each request and then answers from a table keyed by path. One mutex guards both, since the
 * handler runs on the server's threads while the test reads and scripts on its own. Set-up starts
 * the service before it configures and creates the client; tear-down ends the client before the
 * service stops.
 */
#include "RestClientFixture.h"

#include <cstdlib>

#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "CDeviceCheckData.h"
#include "CUILogic.h"
#include "EnvConfig.h"
#include "PrivateBus.h"
#include "SControlCenter.h"

namespace resttest {

const char kToken[] = "tok-7f3a9c";
const char kSecret[] = "sec-51d2e8";

std::vector<std::string> SeenRequest::HeaderValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& header : headers) {
        // Header names match whatever their letter case, and each match is kept: a header sent
        // twice gives two values, which a test can tell from one.
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) {
            values.push_back(header.second);
        }
    }
    return values;
}

void RestClientTest::RegisterRoutes(httplib::Server& server) {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        SeenRequest seen;
        seen.method = request.method;
        seen.path = request.path;
        seen.target = request.target;
        seen.body = request.body;
        for (const auto& header : request.headers) {
            seen.headers.push_back(header);
        }
        ScriptedAnswer answer;
        {
            // The lock ends before the wait on the gate below. A held answer would otherwise block
            // Seen(), Script() and the handling of other requests until the gate opened.
            std::lock_guard<std::mutex> guard(m_lock);
            m_seen.push_back(seen);
            auto it = m_script.find(request.path);
            // A path without a script keeps the defaults of ScriptedAnswer: status 200 and a body
            // with code 0.
            if (it != m_script.end()) {
                answer = it->second;
            }
        }
        if (answer.hold != nullptr) {
            answer.hold->Wait();
        }
        if (answer.silentClose) {
            response.status = -1;
            return;
        }
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
    };
    server.Post(".*", handler);
}

void RestClientTest::SetUp() {
    kestest::UsePrivateBus();
    m_server.Raw().set_payload_max_length(64 * 1024 * 1024);
    RegisterRoutes(m_server.Raw());
    m_server.Start();
    setenv("KES_ApiScheme", "http", 1);
    // The port is known only once the server has started, and the address must be in the
    // environment before InitEnvConfig runs.
    setenv("KES_ApiHostTest", ("127.0.0.1:" + std::to_string(m_server.Port())).c_str(), 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
    m_log.reset(new Loglane::CCaptureSink());

    SControlCenter* center = SControlCenter::Create();
    ASSERT_NE(center, nullptr);
    m_window.reset(new CMessageWindow());
    center->GetUILogic()->SetCurrentWndForTesting(m_window->Handle());
    CDeviceCheckData::GetInstance()->ResetForTesting();
    CDeviceCheckData::GetInstance()->SetNotifyWnd(m_window->Handle());
    // The client facts first, so that ours are not overwritten.
    center->GetLoginLogic()->WaitClientFacts();
    CDataCenter* data = center->GetDataCenter();
    data->SetToken(L"tok-7f3a9c");
    data->SetSecret(L"sec-51d2e8");
    data->SetFileVersion(L"2.1.0.5");
    data->SetRegMacAddr(L"AA-BB-CC-00-11-22");
    data->SetOsBit(L"64");
    data->SetOsName(L"Debian GNU/Linux 11");
}

void RestClientTest::TearDown() {
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr) {
        center->GetUILogic()->SetCurrentWndForTesting(nullptr);
        // The pool's workers may be waiting on the window: let them finish
        // before the composition root goes.
        center->Exit();
    }
    CDeviceCheckData::GetInstance()->SetNotifyWnd(nullptr);
    SControlCenter::Destroy();
    m_window.reset();
    // No credential in any log line of the test.
    if (m_log != nullptr) {
        // Read after the control centre is destroyed, so lines logged during shut-down are checked
        // too.
        for (const std::string& line : m_log->Lines()) {
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
            EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
        }
    }
    m_log.reset();
    m_server.Stop();
}

void RestClientTest::Script(const std::string& path, const ScriptedAnswer& answer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_script[path] = answer;
}

std::vector<SeenRequest> RestClientTest::Seen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen;
}

bool RestClientTest::WaitForAnswers(size_t count) {
    // Counts log lines, not requests at the service, so a request refused before sending counts as
    // well: three refusals and one real answer satisfy a count of 4.
    return m_window->PumpUntil([&] {
        size_t dispatched = 0;
        for (const std::string& line : m_log->Lines()) {
            dispatched += line.find("CWebRequestUtil::DispatchResponse") != std::string::npos ? 1 : 0;
        }
        return dispatched >= count;
    });
}

std::string RestClientTest::ApiHost() const {
    return "127.0.0.1:" + std::to_string(m_server.Port());
}

}  // namespace resttest
