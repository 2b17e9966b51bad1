// Downloads of a browser window's page over the real engine: names from the
// server kept inside the download folder, progress in whole megabytes, a
// cancel asked for by the owner, and a window destroyed while its download
// runs.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "BrowserTestSupport.h"
#include "BrowserUiSupport.h"
#include "CTempFolder.h"
#include "CefProcess.h"

using namespace browsertest;

namespace {

const size_t kFileSize = 600 * 1024;

// A file served in two parts: the first at once, the rest once the test
// lets it go; records whether the client went away meanwhile. It is far
// larger than the loopback socket's buffers can hold, so that the rest
// cannot all be written into them after the client went.
class CSlowFile {
public:
    void Serve(httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=\"slow.bin\"");
        res.set_content_provider(
            kFileSize * 1024, "application/octet-stream",
            [this](size_t offset, size_t length, httplib::DataSink& sink) {
                std::string chunk(std::min<size_t>(length, 64 * 1024), 's');
                if (offset > 0) {
                    std::unique_lock<std::mutex> lock(m_lock);
                    m_open.wait(lock, [this] { return m_released; });
                }
                if (!sink.write(chunk.data(), chunk.size())) {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_aborted = true;
                    return false;
                }
                return true;
            },
            [this](bool success) {
                std::lock_guard<std::mutex> lock(m_lock);
                if (!success)
                    m_aborted = true;
            });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_open.notify_all();
    }
    bool Aborted() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_aborted;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_open;
    bool m_released = false;
    bool m_aborted = false;
};

struct Update {
    std::wstring path;
    int64_t totalMb, receivedMb, percent;
    bool complete;
};

void Record(KESTRIN::CefWnd& wnd, std::vector<Update>& updates) {
    wnd.GetEventSet()->subscribeEvent(
        KESTRIN::EVT_UPDATE_NOTIFY, SOUI::SlotFunctor([&updates](SOUI::EventArgs* e) {
            auto* evt = static_cast<KESTRIN::EventUpdateNotify*>(e);
            updates.push_back({evt->path, evt->totalMb, evt->receivedMb, evt->percent, evt->complete});
            return true;
        }));
}

std::wstring WideText(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

TEST(BrowserDownloads, DownloadTargetIsAPlainNameInsideTheFolder) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* suggested;
        const wchar_t* target;
    } cases[] = {
        {L"/d", L"a.txt", L"/d/a.txt"},
        {L"/d/", L"a.txt", L"/d/a.txt"},
        {L"/d", L"../../x", L"/d/x"},
        {L"/d", L"/etc/passwd", L"/d/passwd"},
        {L"/d", L"C:\\Windows\\evil.exe", L"/d/evil.exe"},
        {L"/d", L"C:evil", L"/d/evil"},
        {L"/d", L"..", L"/d/download"},
        {L"/d", L"", L"/d/download"},
        {L"/d", L"a\nb\x7f.txt", L"/d/ab.txt"},
        {L"", L"../name.bin", L"name.bin"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KESTRIN::Browser::DownloadTarget(c.folder, c.suggested), c.target)
            << SOUI::S_CW2A(c.suggested);
    }
}

TEST(BrowserDownloads, NamesStayInsideTheFolderCancelStopsAndAClosedWindowHearsNothing) {
    CPageServer server;
    server.Handle("/file", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=\"" + req.get_param_value("name") + "\"");
        res.set_content(std::string(kFileSize, 'd'), "application/octet-stream");
    });
    CSlowFile slow, slowClosed;
    server.Handle("/slow", [&slow](const httplib::Request&, httplib::Response& res) { slow.Serve(res); });
    server.Handle("/slow-closed",
                  [&slowClosed](const httplib::Request&, httplib::Response& res) { slowClosed.Serve(res); });
    kestest::CTempFolder folder("kes-downloads");
    std::filesystem::path downloads = folder / "in";
    std::filesystem::create_directories(downloads);

    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CUiApp ui;
    KESTRIN::CefWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480), nullptr);
    wnd.GetBrowserClient()->SetDownloadPath(downloads.wstring());
    std::vector<Update> updates;
    Record(wnd, updates);

    // Each name lands in the folder under a plain name, whole; 600 kB is
    // 0 MB in whole megabytes.
    for (const char* name : {" ", "../../x", "/tmp/kes-abs/y"}) {
        SCOPED_TRACE(name);
        updates.clear();
        std::string url = server.Url("/file?name=") + httplib::detail::encode_query_param(name);
        wnd.LoadUrl(WideText(url).c_str());
        ASSERT_TRUE(loop.RunUntil([&] { return !updates.empty() && updates.back().complete; }, 30000));
        const Update& done = updates.back();
        std::filesystem::path path(done.path);
        EXPECT_EQ(path.parent_path(), downloads);
        EXPECT_NE(path.filename(), "..");
        EXPECT_TRUE(std::filesystem::exists(path));
        if (std::filesystem::exists(path)) {
            EXPECT_EQ(std::filesystem::file_size(path), kFileSize);
        }
        EXPECT_EQ(done.totalMb, 0);
        EXPECT_EQ(done.percent, 100);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/kes-abs/y"));

    // The owner cancels a download under way: cancelled at once.
    bool cancelled = false;
    wnd.GetEventSet()->subscribeEvent(KESTRIN::EVT_DOWN_CANCLE, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
                                          cancelled = static_cast<KESTRIN::EventDownCancle*>(e)->cancelled;
                                          return true;
                                      }));
    updates.clear();
    wnd.LoadUrl(WideText(server.Url("/slow")).c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return !updates.empty(); }, 30000));
    EXPECT_FALSE(updates.back().complete);
    wnd.SendMessage(KESTRIN::WM_WEB_DOWNLOAD_CANCEL);
    EXPECT_TRUE(cancelled);
    slow.Release();
    ASSERT_TRUE(loop.RunUntil([&] { return slow.Aborted(); }, 30000));

    // A window destroyed while its download runs: the download stops and
    // nothing reaches the freed window.
    auto* closing = new KESTRIN::CefWnd();
    ASSERT_NE(closing->Create(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480), nullptr);
    closing->GetBrowserClient()->SetDownloadPath(downloads.wstring());
    std::vector<Update> closingUpdates;
    Record(*closing, closingUpdates);
    closing->LoadUrl(WideText(server.Url("/slow-closed")).c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return !closingUpdates.empty(); }, 30000));
    closing->DestroyWindow();
    delete closing;
    slowClosed.Release();
    ASSERT_TRUE(loop.RunUntil([&] { return slowClosed.Aborted(); }, 30000));

    wnd.DestroyWindow();
    EXPECT_TRUE(ShutdownLeavesNothing());
}
