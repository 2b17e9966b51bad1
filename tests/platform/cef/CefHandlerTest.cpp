// The handlers a client sees around navigation over the real engine: new
// windows asked for by links and script, navigations it may cancel, resource
// loads, and the end of the page's process.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <thread>

#include "CefProcessProbe.h"
#include "CefTestApp.h"
#include "CefTestLoop.h"
#include "cef_client.h"

using KesCefTesting::RunLoopUntil;

namespace {

// Serves fixed bodies over HTTP on the loopback address from a thread of its own, so the test
// needs no outside network. The server lives exactly as long as the object: it is already running
// when the constructor returns, and its thread has ended when the destructor returns.
class CPages {
public:
    CPages() {
        // Binding comes before the thread starts, so the port the system picked is known by the
        // time Url() is called.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // listen_after_bind blocks its own thread, so the constructor waits here until the server
        // reports that it is running.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~CPages() {
        // The thread leaves listen_after_bind only after stop(), so joining first would wait
        // forever.
        m_server.stop();
        m_thread.join();
    }
    void Page(const std::string& path, const std::string& html) {
        // The body is captured by value because the handler runs long after Page() has returned.
        // Every path gets text/html, the script included; a classic script still runs with that
        // type.
        m_server.Get(path, [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html");
        });
    }
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(m_port) + path;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// One object stands in for the client and all its handlers, and notes each callback for the test
// to poll. The lists only grow, so an index tells the order of events: popups[1] and askers[1]
// describe the second window asked for.
class CHandlers : public CefClient,
                  public CefLifeSpanHandler,
                  public CefRequestHandler,
                  public CefLoadHandler,
                  public CefDisplayHandler {
public:
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }

    // Returning true refuses the new window. The target is loaded in the main frame instead, even
    // when a subframe asked, so a request from an iframe replaces the whole page.
    bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& target_url,
                       const CefString&, WindowOpenDisposition disposition, bool, const CefPopupFeatures&,
                       CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&, bool*) override {
        popups.emplace_back(target_url.ToString(), disposition);
        askers.emplace_back(frame != nullptr && frame->IsMain(),
                            frame != nullptr ? frame->GetURL().ToString() : "-");
        browser->GetMainFrame()->LoadURL(target_url);
        return true;
    }
    void OnAfterCreated(CefRefPtr<CefBrowser>) override { ++created; }
    // Returning true cancels the navigation. The address is noted before the decision, so a
    // cancelled one still shows up in browsed.
    bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request, bool,
                        bool) override {
        std::string url = request->GetURL().ToString();
        browsed.push_back(url);
        return url.find("/blocked") != std::string::npos;
    }
    ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                     CefRefPtr<CefRequest> request, CefRefPtr<CefRequestCallback>) override {
        resources.push_back(request->GetURL().ToString());
        return RV_CONTINUE;
    }
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus status) override {
        terminated.push_back(status);
    }
    // Only the latest title is kept, so a wait for a title proves a new load only if the title
    // before it was different.
    void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
        this->title = title.ToString();
    }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override {
        loadEnds.push_back(status);
    }

    // The disposition is held as an int, hence the casts where the test compares pairs.
    std::vector<std::pair<std::string, int>> popups;
    std::vector<std::pair<bool, std::string>> askers;  // is main, address of the frame that asked
    std::vector<std::string> browsed, resources;
    std::vector<int> terminated, loadEnds;
    std::string title;
    int created = 0;
    IMPLEMENT_REFCOUNTING(CHandlers);
};

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// The steps share one browser and build on each other: the expected indices, counts and asking
// addresses depend on everything that ran before.
TEST(CefHandlers, NewWindowsNavigationsResourcesAndTheEndOfThePageProcess) {
    CPages pages;
    pages.Page("/start", R"(<html><head><title>start</title><script src="/script.js"></script></head><body>
        <a id="blank" href="/blank" target="_blank">new tab</a></body></html>)");
    pages.Page("/script.js", "document.title = 'start';");
    pages.Page("/blank", "<html><head><title>blank</title></head></html>");
    pages.Page("/opened", "<html><head><title>opened</title></head></html>");
    pages.Page("/blocked", "<html><head><title>blocked</title></head></html>");
    pages.Page("/after", "<html><head><title>after</title></head></html>");
    pages.Page("/framed",
               "<html><body><iframe src='" + pages.Url("/widget", "localhost") + "'></iframe></body></html>");
    // The script opens its window as soon as the frame loads, without a click, so loading /framed
    // is enough to trigger the request.
    pages.Page("/widget", "<html><body><script>window.open('" + pages.Url("/opened", "localhost") +
                              "')</script></body></html>");

    CefMainArgs args;
    CefSettings settings;
    ASSERT_TRUE(CefInitialize(args, settings, new CTestApp(), nullptr));
    CefRefPtr<CHandlers> client = new CHandlers();
    CefWindowInfo info;
    info.SetAsChild(nullptr, RECT{0, 0, 640, 480});
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(info, client.get(), pages.Url("/start"),
                                                                      CefBrowserSettings(), nullptr);
    ASSERT_NE(browser, nullptr);
    // The page is ready for the click only once it has finished loading. The
    // engine reports the title and the load's end on separate signals, which a
    // busy machine may deliver in either order: both are waited for.
    ASSERT_TRUE(RunLoopUntil([&] { return !client->loadEnds.empty() && client->title == "start"; }, 30000))
        << "title \"" << client->title << "\", " << client->loadEnds.size() << " load ends";
    EXPECT_EQ(client->loadEnds[0], 200);
    EXPECT_EQ(client->title, "start");
    EXPECT_TRUE(Has(client->browsed, pages.Url("/start")));
    EXPECT_TRUE(Has(client->resources, pages.Url("/start")));
    EXPECT_TRUE(Has(client->resources, pages.Url("/script.js")));

    // A target="_blank" link asks for a new foreground tab, window.open for
    // a pop-up; the handler loads both in the same browser.
    browser->GetMainFrame()->ExecuteJavaScript("document.getElementById('blank').click()", "", 0);
    ASSERT_TRUE(RunLoopUntil([&] { return client->title == "blank"; }, 20000));
    // Asserted rather than expected, since the next check indexes the list.
    ASSERT_EQ(client->popups.size(), 1u);
    EXPECT_EQ(client->popups[0],
              std::make_pair(pages.Url("/blank"), static_cast<int>(WOD_NEW_FOREGROUND_TAB)));
    browser->GetMainFrame()->ExecuteJavaScript("window.open('" + pages.Url("/opened") + "')", "", 0);
    ASSERT_TRUE(RunLoopUntil([&] { return client->title == "opened"; }, 20000));
    ASSERT_EQ(client->popups.size(), 2u);
    EXPECT_EQ(client->popups[1], std::make_pair(pages.Url("/opened"), static_cast<int>(WOD_NEW_POPUP)));
    // The one count comes from CreateBrowserSync; a window really opened would have made it 2.
    EXPECT_EQ(client->created, 1);  // no second browser
    EXPECT_EQ(client->askers[0], std::make_pair(true, pages.Url("/start")));
    // The second request comes from /blank because the first one was loaded into this same
    // browser.
    EXPECT_EQ(client->askers[1], std::make_pair(true, pages.Url("/blank")));
    // A frame of another origin asking is named as that frame, not the page.
    browser->GetMainFrame()->LoadURL(pages.Url("/framed"));
    ASSERT_TRUE(RunLoopUntil([&] { return client->popups.size() == 3; }, 20000));
    EXPECT_FALSE(client->askers[2].first);
    EXPECT_EQ(client->askers[2].second.rfind(pages.Url("/", "localhost"), 0), 0u) << client->askers[2].second;

    // A navigation the handler cancels leaves the page as it was.
    browser->GetMainFrame()->LoadURL(pages.Url("/blocked"));
    // This wait shows that the handler was asked before the next load begins.
    ASSERT_TRUE(RunLoopUntil([&] { return Has(client->browsed, pages.Url("/blocked")); }, 20000));
    browser->GetMainFrame()->LoadURL(pages.Url("/after"));
    ASSERT_TRUE(RunLoopUntil([&] { return client->title == "after"; }, 20000));
    // Checked after /after has loaded, which gives a request for the cancelled page time to
    // appear.
    EXPECT_FALSE(Has(client->resources, pages.Url("/blocked")));

    // The page's process killed: the handler hears it, and a later load
    // starts a new one.
    int killed = 0;
    // Only descendants of this test are searched, so web processes of other programs are left
    // alone. There may be more than one match, and all of them are killed.
    for (const KesCefTesting::ProcessInfo& process : KesCefTesting::Descendants()) {
        if (process.commandLine.find("WebKitWebProcess") != std::string::npos) {
            ASSERT_EQ(kill(process.pid, SIGKILL), 0);
            ++killed;
        }
    }
    ASSERT_GE(killed, 1);
    ASSERT_TRUE(RunLoopUntil([&] { return !client->terminated.empty(); }, 20000));
    EXPECT_EQ(client->terminated[0], TS_PROCESS_CRASHED);
    browser->GetMainFrame()->LoadURL(pages.Url("/start"));
    // The last title was "after", so "start" can only come from a page loaded since the kill.
    ASSERT_TRUE(RunLoopUntil([&] { return client->title == "start"; }, 30000));

    // Passing true forces the close, so the page cannot hold it up with a beforeunload prompt.
    browser->GetHost()->CloseBrowser(true);
    CefShutdown();
}
