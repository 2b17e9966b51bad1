#include "BrowserTestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "CefProcess.h"
#include "CefProcessProbe.h"
#include "MachineFacts.h"
#include "SystemHelper.h"
#include "windows.h"

namespace browsertest {

CPageServer::CPageServer() {
    m_server.set_logger([this](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_seen.push_back(Seen{req.path, req.get_header_value("Cookie"), req.get_header_value("User-Agent"),
                              req.get_header_value("Accept-Language")});
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // The socket listens already; stop() needs the accept loop running.
    while (!m_server.is_running())
        std::this_thread::yield();
}

CPageServer::~CPageServer() {
    m_server.stop();
    m_thread.join();
}

void CPageServer::Page(const std::string& path, const std::string& html) {
    m_server.Get(path, [html](const httplib::Request&, httplib::Response& res) {
        res.set_content(html, "text/html");
    });
}

void CPageServer::Handle(const std::string& path, httplib::Server::Handler handler) {
    m_server.Get(path, std::move(handler));
}

std::string CPageServer::Url(const std::string& path, const std::string& host) const {
    return "http://" + host + ":" + std::to_string(m_port) + path;
}

std::vector<CPageServer::Seen> CPageServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen;
}

BOOL CProbeLoop::OnIdle(int nIdleCount) {
    m_inIdle = true;
    BOOL more = KESTRIN::SMsgLoopCef::OnIdle(nIdleCount);
    m_inIdle = false;
    return more;
}

namespace {
class CUntil : public SOUI::IIdleHandler, public SOUI::IMessageFilter {
public:
    CUntil(const std::function<bool()>& done, UINT_PTR timer) : m_done(done), m_timer(timer) {}
    BOOL OnIdle() override {
        if (!m_quit && m_done()) {
            m_quit = true;
            met = true;
            PostQuitMessage(0);
        }
        return FALSE;
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_TIMER && msg->hwnd == nullptr && msg->wParam == m_timer && !m_quit) {
            m_quit = true;
            PostQuitMessage(0);
            return TRUE;
        }
        return FALSE;
    }
    bool met = false;

private:
    std::function<bool()> m_done;
    UINT_PTR m_timer;
    bool m_quit = false;
};
}  // namespace

bool CProbeLoop::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(timeoutMs), nullptr);
    CUntil until(done, timer);
    AddIdleHandler(&until);
    AddMessageFilter(&until);
    Run();
    RemoveMessageFilter(&until);
    RemoveIdleHandler(&until);
    KillTimer(nullptr, timer);
    return until.met;
}

CRecordingClient::CRecordingClient(const CProbeLoop* loop) : m_loop(loop), m_uiThread(GetCurrentThreadId()) {}

bool CRecordingClient::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId source,
                                                CefRefPtr<CefProcessMessage> message) {
    Received r;
    r.name = message->GetName().ToString();
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    for (size_t k = 0; k < args->GetSize(); ++k) {
        EXPECT_EQ(args->GetType(k), VTYPE_STRING);
        r.texts.push_back(args->GetString(k).ToString());
    }
    r.onUiThread = source == PID_RENDERER && GetCurrentThreadId() == m_uiThread;
    r.inIdleStep = m_loop != nullptr && m_loop->InIdle();
    received.push_back(r);
    return true;
}

std::vector<std::string> CRecordingClient::TextsOf(const std::string& name) const {
    std::vector<std::string> texts;
    for (const Received& r : received) {
        if (r.name == name && !r.texts.empty())
            texts.push_back(r.texts[0]);
    }
    return texts;
}

bool CRecordingClient::Has(const std::string& name, const std::string& text) const {
    for (const std::string& t : TextsOf(name)) {
        if (t == text)
            return true;
    }
    return false;
}

CTestHost::CTestHost(int languageId, int screenWidth, int screenHeight, bool webgl) : m_language(languageId) {
    MachineFacts::Facts facts = MachineFacts::Defaults();
    facts.screenWidth = screenWidth;
    facts.screenHeight = screenHeight;
    facts.screenDpi = 96;
    facts.monitorDpi = 96;
    MachineFacts::SetForTesting(facts);
    SetWebglCompatible(webgl);
    KESTRIN::SetBrowserProcessHost(this);
}

CTestHost::~CTestHost() {
    KESTRIN::SetBrowserProcessHost(nullptr);
    SetWebglCompatible(false);
    MachineFacts::ResetForTesting();
}

bool CTestHost::IsLogicalScreenLargerThan(int64_t pixels) {
    return ::IsLogicalScreenLargerThan(pixels);
}

double CTestHost::GetFitScaleFactor(int64_t pixels) {
    return ::GetFitScaleFactor(pixels);
}

bool CTestHost::IsWebglCompatible() {
    return ::IsWebglCompatible();
}

CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<CefClient> client, const std::string& url) {
    CefWindowInfo info;
    RECT rect{0, 0, 800, 600};
    info.SetAsChild(nullptr, rect);
    return CefBrowserHost::CreateBrowserSync(info, client, url, CefBrowserSettings(), nullptr);
}

bool ShutdownLeavesNothing() {
    std::vector<KesCefTesting::ProcessInfo> before = KesCefTesting::Descendants();
    EXPECT_GE(KesCefTesting::CountRenderers(before), 1u);
    ShutdownCef();
    std::vector<KesCefTesting::ProcessInfo> left = KesCefTesting::StillRunning(before);
    for (const KesCefTesting::ProcessInfo& p : left) {
        ADD_FAILURE() << "still running: " << p.pid << " " << p.commandLine;
    }
    return left.empty();
}

}  // namespace browsertest

#include "BrowserUiSupport.h"

namespace browsertest {

namespace {
COwnerWindow* g_owner = nullptr;
}

COwnerWindow::COwnerWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = _Proc;
        wc.lpszClassName = L"KesBrowserTestOwner";
        registered = RegisterClassExW(&wc) != 0;
    }
    g_owner = this;
    m_hWnd = CreateWindowExW(0, L"KesBrowserTestOwner", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
}

COwnerWindow::~COwnerWindow() {
    DestroyWindow(m_hWnd);
    g_owner = nullptr;
}

size_t COwnerWindow::Count(UINT message) const {
    size_t n = 0;
    for (const Posted& p : posted)
        n += p.message == message ? 1 : 0;
    return n;
}

LRESULT CALLBACK COwnerWindow::_Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message < WM_USER || g_owner == nullptr)
        return DefWindowProcW(hWnd, message, wParam, lParam);
    Posted p{message, L"", wParam};
    if (message == WM_LIVE_WEB_ERROR || message == WM_LIVE_WEB_EXCITATION) {
        auto* text = reinterpret_cast<SOUI::SStringW*>(wParam);
        p.text = text->c_str();
        delete text;
    } else if (message == KESTRIN::WM_WEB_SAVE_HOMEWORK) {
        auto* text = reinterpret_cast<wchar_t*>(wParam);
        p.text = text;
        delete[] text;
    } else if (message == KESTRIN::WM_LIVE_OPEN_BROWSER || message == KESTRIN::WM_WEB_OPEN_BROWSER) {
        auto* text = reinterpret_cast<wchar_t*>(lParam);
        p.text = text;
        delete[] text;
    }
    g_owner->posted.push_back(p);
    return 0;
}

}  // namespace browsertest
