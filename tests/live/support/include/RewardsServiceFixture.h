// A student session against loopback services: the rewards paths answered
// from a script, pictures served with Last-Modified (304 when asked with the
// expected date), the real transfer pools and a live window that records the
// rewards' window messages 1210 to 1216 and frees their records.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CLineWindow.h"
#include "CLoopbackHttpServer.h"
#include "RestTestSupport.h"
#include "Waiters.h"

namespace rewardstest {

class CPictureService {
public:
    CPictureService();
    ~CPictureService();
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    // "/pic/<name>" answers the name's bytes; "/missing/..." 404; "/empty/..."
    // an empty 200; "/stall/..." waits for Release. A request whose
    // If-Modified-Since equals the expected date gets 304.
    void ExpectIfModifiedSince(const std::string& date);
    void Release() { m_release.Open(); }
    int Hits(const std::string& path);
    std::vector<std::string> IfModifiedSince();

private:
    kestest::CLoopbackHttpServer m_server;
    std::mutex m_lock;
    std::map<std::string, int> m_hits;
    std::vector<std::string> m_conditions;
    std::string m_expected;
    kestest::Gate m_release;
};

// A real window on its own thread; records "<message> <uid> [mode count|path]"
// and frees the records as the live window does.
class CRewardsWindow : public kestest::CLineWindow {
public:
    CRewardsWindow();
    // Waits for `count` lines that start with `prefix`.
    bool WaitFor(const std::string& prefix, int count = 1) { return WaitForPrefix(prefix, count); }
};

class RewardsFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static constexpr int kOwnUid = 4100;
    std::unique_ptr<resttest::CRestService> m_service;
    std::unique_ptr<CPictureService> m_pictures;
    std::unique_ptr<CRewardsWindow> m_window;
};

}  // namespace rewardstest
