// Fixtures of the browser tests: a loopback page server that records the
// headers of each request, a client that records what reaches the browser
// process (and on which thread, in which idle step), a browser-process host
// over the program's real screen and language helpers, and the live loop.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IBrowserProcessHost.h"
#include "SMsgLoopCef.h"
#include "cef_client.h"

namespace browsertest {

class CPageServer {
public:
    CPageServer();
    ~CPageServer();
    void Page(const std::string& path, const std::string& html);
    void Handle(const std::string& path, httplib::Server::Handler handler);
    // "http://<host>:<port><path>"
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;
    struct Seen {
        std::string path, cookie, userAgent, acceptLanguage;
    };
    std::vector<Seen> Requests() const;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::vector<Seen> m_seen;
};

// The live loop with a probe: whether the idle step is running now.
class CProbeLoop : public KESTRIN::SMsgLoopCef {
public:
    BOOL OnIdle(int nIdleCount) override;
    bool InIdle() const { return m_inIdle; }
    // Runs the loop until done() holds after an idle step, or the bound.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);

private:
    bool m_inIdle = false;
};

struct Received {
    std::string name;
    std::vector<std::string> texts;  // element texts; size is the element count
    bool onUiThread = false;
    bool inIdleStep = false;
};

class CRecordingClient : public CefClient, public CefLoadHandler {
public:
    // Made on the UI thread (the test's thread).
    explicit CRecordingClient(const CProbeLoop* loop);
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override {
        loads.push_back(status);
    }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override;
    // The texts of the messages of one name.
    std::vector<std::string> TextsOf(const std::string& name) const;
    bool Has(const std::string& name, const std::string& text) const;

    std::vector<Received> received;
    std::vector<int> loads;

private:
    const CProbeLoop* m_loop;
    unsigned long m_uiThread = 0;
    IMPLEMENT_REFCOUNTING(CRecordingClient);
};

// Screen, language and WebGL flag as the program's helpers give them, over
// the machine facts that the test sets.
class CTestHost : public KESTRIN::IBrowserProcessHost {
public:
    CTestHost(int languageId, int screenWidth, int screenHeight, bool webgl);
    ~CTestHost() override;
    int GetUILanguageId() override { return m_language; }
    bool IsLogicalScreenLargerThan(int64_t pixels) override;
    double GetFitScaleFactor(int64_t pixels) override;
    bool IsWebglCompatible() override;

private:
    int m_language;
};

CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<CefClient> client, const std::string& url);

// Ends the browser and answers whether every engine process and render
// sub-process that ran before has ended.
bool ShutdownLeavesNothing();

}  // namespace browsertest
