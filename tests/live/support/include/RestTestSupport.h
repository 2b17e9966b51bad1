// What the REST client's tests share: a loopback service that records every
// request as it arrived and answers from a script, a real window that
// receives the live window's messages, a form decoder of our own, a recording
// rewards observer and the fixture that builds the composition root against
// the service.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CLineWaiter.h"
#include "CLineWindow.h"
#include "CLoopbackHttpServer.h"
#include "CTempFolder.h"
#include "ExcitationDataObsever.h"
#include "Waiters.h"

namespace resttest {

// "temp.dat" lies in the program's folder, which every test process of the
// program shares, and ctest runs them side by side: a test that writes the
// file (leaving a lesson does) holds this lock on its folder meanwhile.
class CTempDataLock {
public:
    CTempDataLock();
    ~CTempDataLock();
    CTempDataLock(const CTempDataLock&) = delete;
    CTempDataLock& operator=(const CTempDataLock&) = delete;

private:
    int m_fd = -1;
};

// The test's credentials and storage text: no log may ever hold them.
extern const char kToken[];
extern const char kSecret[];
extern const char kOssText[];

struct SeenRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // as sent, with the query
    std::string body;
    std::multimap<std::string, std::string> headers;
    std::string Header(const std::string& name) const;
};

// "k=v&k2=v2" into its pairs in order, '+' and "%XX" decoded.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& text);

struct Answer {
    int status = 200;
    std::string body;
    bool drop = false;  // close the connection without an answer
};

class CRestService {
public:
    CRestService();
    ~CRestService();

    // Answers for a path, used in turn; the last one stays. Default
    // {"code":0,"state":1}.
    void Script(const std::string& path, std::vector<Answer> answers);
    // Requests to `path` wait until Release() (bounded).
    void Hold(const std::string& path);
    void Release();

    bool WaitRequests(size_t count);
    std::vector<SeenRequest> Requests();
    int Hits(const std::string& path);
    int Port() const { return m_server.Port(); }

private:
    void _Handle(const httplib::Request& request, httplib::Response& response);

    kestest::CLoopbackHttpServer m_server;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SeenRequest> m_requests;
    std::map<std::string, std::vector<Answer>> m_script;
    std::map<std::string, size_t> m_used;
    std::string m_held;
    kestest::Gate m_release;
};

// A real window on a thread of its own: records "1031 <uid>", "1032 <code>
// <text>", "1033 <code> <text>" and "1094" and frees the texts, as the live
// window does.
class CLiveMessageWindow : public kestest::CLineWindow {
public:
    CLiveMessageWindow();
};

// Records every rewards notice as a line ("gift-info 7 1", ...).
class CRecordingObserver : public ExcitationDataObsever {
public:
    void NotifyUpdateGiftList() override { Add("gift-list"); }
    void NotifyUpdateOrnamentList() override { Add("ornament-list"); }
    void NotifyUpdateRemainCount() override { Add("remain"); }
    void NotifyUpdateCurrentOrnanment() override { Add("current-ornament"); }
    void NotifyUpdateCurrentMedal() override { Add("current-medal"); }
    void NotifyUpdateGiftInfo(int id, bool ok) override { Add("gift-info", id, ok); }
    void NotifyUpdateOrnamentInfo(int id, bool ok) override { Add("ornament-info", id, ok); }
    void NotifyUpdateMedalInfo(int id, bool ok) override { Add("medal-info", id, ok); }
    void NotifyBuyAndGiveGift(int id, bool ok) override { Add("buy-gift", id, ok); }
    void NotifyBuyAndUseOrnament(int id, bool ok) override { Add("buy-ornament", id, ok); }
    void NotifyUseOrnament(int id, bool ok) override { Add("use-ornament", id, ok); }
    void NotifyReportExcitingScore(ExcitingScoreResult result) override;
    void NotifyGetNewMedal(int id) override { Add("new-medal " + std::to_string(id)); }
    void NotifySendLessonMedal(int id) override { Add("lesson-medal " + std::to_string(id)); }
    void NotifySendGiftMedal(int id) override { Add("gift-medal " + std::to_string(id)); }
    void NotifyExcitationOpenStatusChanged() override { Add("open-status"); }

    std::vector<std::string> Lines();
    void Clear();

private:
    void Add(const std::string& line);
    void Add(const char* name, int id, bool ok) {
        Add(std::string(name) + " " + std::to_string(id) + " " + (ok ? "1" : "0"));
    }
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// The composition root of a teacher session whose API host is the loopback
// service over http, the rewards model with a recording observer and a live
// window that receives the session's messages.
class RestFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Waits until `count` more answers than at SetUp were handed to their
    // handlers.
    bool WaitHandled(int count);

    std::unique_ptr<CRestService> m_service;
    std::unique_ptr<CLiveMessageWindow> m_window;
    std::shared_ptr<CRecordingObserver> m_observer;
    int m_observerId = -1;
    std::unique_ptr<kestest::CLineWaiter> m_handled;
};

}  // namespace resttest
