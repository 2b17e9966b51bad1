// What the client's browser tests share, over the login tests' fixture: the
// lesson service with its site of pages, the browser engine started for the
// test (the program is also its own render sub-process) and the page's and
// the log's lines looked up.
#pragma once

#include <functional>
#include <string>

#include "CefWnd.h"
#include "IBrowserProcessHost.h"
#include "LoginFixture.h"

namespace logintest {

// The engine's host facts of a plain machine: Chinese UI, a normal screen,
// no WebGL.
class CTestBrowserHost : public KESTRIN::IBrowserProcessHost {
public:
    int GetUILanguageId() override { return 2052; }
    bool IsLogicalScreenLargerThan(int64_t) override { return false; }
    double GetFitScaleFactor(int64_t) override { return 1.0; }
    bool IsWebglCompatible() override { return false; }
};

// Runs the engine's loop until `done` holds (at most 30 s).
bool Loop(const std::function<bool()>& done);

class BrowserPageTest : public LoginTest {
protected:
    // The service serves its site's pages.
    void Configure(kestest::LessonServiceOptions& options) override;

    // After LoginTest::SetUp (and what a test sets before the engine
    // starts): the UI classes, the real-window handler and the engine.
    void StartBrowser();
    // Before LoginTest::TearDown.
    void StopBrowser();

    bool ServiceSaw(const std::string& text);
    int LogCount(const std::string& text);
    // Clicks the page's element of id `button`.
    static void Press(KESTRIN::CefWnd* page, const char* button);

    CTestBrowserHost m_host;
};

}  // namespace logintest
