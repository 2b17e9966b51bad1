#include "BrowserPageFixture.h"

#include "CSouiRealWndHandler.h"
#include "CUILogic.h"
#include "CefProcess.h"
#include "CefTestLoop.h"
#include "RegisterUIClasses.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace logintest {

bool Loop(const std::function<bool()>& done) {
    return KesCefTesting::RunLoopUntil(done, 30000);
}

void BrowserPageTest::Configure(kestest::LessonServiceOptions& options) {
    options.siteDir = KES_LESSON_SITE_DIR;
}

void BrowserPageTest::StartBrowser() {
    SControlCenter::GetInstance()->GetUILogic()->SetCurrentWndForTesting(nullptr);
    SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
    RegisterUIClasses(app);
    auto* handler = new SOUI::CSouiRealWndHandler();
    app->SetRealWndHandler(handler);
    handler->Release();
    KESTRIN::SetBrowserProcessHost(&m_host);
    ASSERT_TRUE(InitCef());
}

void BrowserPageTest::StopBrowser() {
    ShutdownCef();
}

bool BrowserPageTest::ServiceSaw(const std::string& text) {
    for (const std::string& line : ServiceLines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int BrowserPageTest::LogCount(const std::string& text) {
    int count = 0;
    for (const std::string& line : m_log->Lines()) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

void BrowserPageTest::Press(KESTRIN::CefWnd* page, const char* button) {
    page->ExecuteJavaScript(SOUI::SStringW(
        Utf8ToUnicode(std::string("document.getElementById('") + button + "').click()").c_str()));
}

}  // namespace logintest
