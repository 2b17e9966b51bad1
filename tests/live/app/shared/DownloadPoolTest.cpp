#include "CDownLoader.h"
#include "CLogicDownloader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <thread>
#include <vector>

#include "CTempFolder.h"
#include "CLoopbackHttpServer.h"
#include "EventLog.h"
#include "TestFiles.h"
#include "TransferTestServer.h"

using kestest::CTempFolder;
using kestest::ReadAll;
using kestest::TransferTestServer;

namespace {

const std::chrono::milliseconds kBound(10000);

struct Event {
    int status;  // 0 for a discard
    std::wstring url;
    intptr_t user1;
    intptr_t user2;
    std::thread::id thread;
};

// Records what the pool reports; tests wait on it with a bound.
class Recorder : public NSNET::IDownloadNotify, public kestest::EventLog<Event> {
public:
    int OnDownloadNotify(int status, const wchar_t* url, const wchar_t*, const char* data, int64_t dataLength,
                         int percent, intptr_t user1, intptr_t user2) override {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(dataLength, 0);
        EXPECT_EQ(percent, 0);
        Add({status, url, user1, user2, std::this_thread::get_id()});
        if (onNotify) {
            onNotify(status, url);
        }
        return 0;
    }
    int OnDownloadDiscard(const wchar_t* url, const wchar_t*, intptr_t user1, intptr_t user2) override {
        Add({0, url, user1, user2, std::this_thread::get_id()});
        return 0;
    }

    // Waits until `url` got a final status (3, 4 or 9) or a discard.
    bool WaitFinal(const std::wstring& url) {
        return WaitFor([&](const Event& e) { return e.url == url && (e.status != 1 && e.status != 2); },
                       kBound);
    }
    std::vector<int> Statuses(const std::wstring& url) {
        return StatusesOf([&](const Event& e) { return e.url == url; });
    }

    std::function<void(int, const std::wstring&)> onNotify;
};

class DownloadPoolTest : public ::testing::Test {
protected:
    TransferTestServer m_server;
    CTempFolder m_folder;
    Recorder m_recorder;
};

struct StatusCase {
    const char* name;
    std::string path;
    const char* header;  // null: plain download
    uint16_t kind;
    int8_t maxRetries;
    std::vector<int> statuses;
    int hits;
    const char* content;  // null: not checked
};

TEST_F(DownloadPoolTest, ReportsEachDownloadInOrder) {
    const char* since = "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT";
    const StatusCase cases[] = {
        {"plain kind 8", "/file/a", nullptr, 8, 0, {1, 3}, 1, "body:a"},
        {"plain other kind", "/file/b", nullptr, 2, 0, {1, 3}, 1, "body:b"},
        {"not modified", "/conditional", since, 8, 0, {1, 9}, 1, ""},
        {"conditional answered 200", "/file/c", since, 0, 0, {1, 3}, 1, "body:c"},
        {"404, no retry", "/missing/0", nullptr, 8, 0, {1, 4}, 1, ""},
        {"404, three retries", "/missing/3", nullptr, 0, 3, {1, 1, 1, 1, 4}, 4, ""},
        {"fails once, then succeeds", "/flaky/1", nullptr, 8, 1, {1, 1, 3}, 2, "ok:1"},
        {"unlimited retries", "/flaky/2", nullptr, 8, -1, {1, 1, 3}, 2, "ok:2"},
    };
    CLogicDownloader downloader;
    int n = 0;
    for (const StatusCase& c : cases) {
        std::wstring file = m_folder.WFile("f" + std::to_string(n));
        std::wstring url = m_server.WUrl(c.path);
        intptr_t user1 = reinterpret_cast<intptr_t>(&c);
        if (c.header == nullptr) {
            downloader.Download(url.c_str(), file.c_str(), &m_recorder, user1, n, c.kind, c.maxRetries);
        } else {
            downloader.DownloadEx(url.c_str(), file.c_str(), c.header, &m_recorder, user1, n, c.kind,
                                  c.maxRetries);
        }
        ASSERT_TRUE(m_recorder.WaitFinal(url)) << c.name;
        EXPECT_EQ(m_recorder.Statuses(url), c.statuses) << c.name;
        EXPECT_EQ(m_server.Hits(c.path), c.hits) << c.name;
        if (c.content != nullptr) {
            EXPECT_EQ(ReadAll(file), c.content) << c.name;
        }
        for (const Event& e : m_recorder.Events()) {
            if (e.url == url) {
                EXPECT_EQ(e.user1, user1) << c.name;
                EXPECT_EQ(e.user2, n) << c.name;
            }
        }
        ++n;
    }
}

TEST_F(DownloadPoolTest, BadTargetsAndArgumentsAreHandled) {
    CLogicDownloader downloader;
    // A file that cannot be created fails like a transfer.
    std::wstring url = m_server.WUrl("/file/x");
    std::wstring noFolder = m_folder.WFile("none/x");
    downloader.Download(url.c_str(), noFolder.c_str(), &m_recorder, 0, 0, 8, 1);
    ASSERT_TRUE(m_recorder.WaitFinal(url));
    EXPECT_EQ(m_recorder.Statuses(url), (std::vector<int>{1, 1, 4}));
    EXPECT_EQ(m_server.Hits("/file/x"), 0);

    // No url: nothing queued; no notify: the file is still written.
    EXPECT_EQ(downloader.Download(nullptr, L"x", &m_recorder, 0, 0, 8, 0), 0);
    EXPECT_EQ(downloader.Download(L"", L"x", &m_recorder, 0, 0, 8, 0), 0);
    std::wstring quiet = m_server.WUrl("/file/quiet");
    std::wstring quietFile = m_folder.WFile("quiet");
    downloader.Download(quiet.c_str(), quietFile.c_str(), nullptr, 0, 0, 0, 0);
    std::wstring after = m_server.WUrl("/file/after");
    downloader.Download(after.c_str(), m_folder.WFile("after").c_str(), &m_recorder, 0, 0, 0, 0);
    ASSERT_TRUE(m_recorder.WaitFinal(after));  // same single worker: "quiet" is done
    EXPECT_EQ(ReadAll(quietFile), "body:quiet");
    EXPECT_EQ(m_recorder.Events().size(), 5u);
}

TEST_F(DownloadPoolTest, DuplicatesAreQueuedOnceUntilRemoved) {
    CLogicDownloader downloader;
    std::wstring url = m_server.WUrl("/gate/dup");
    std::wstring upper = L"HTTP" + url.substr(4);
    std::wstring file = m_folder.WFile("dup");
    downloader.Download(url.c_str(), file.c_str(), &m_recorder, 1, 0, 0, 0);
    ASSERT_TRUE(m_server.Requests().WaitFor(1, kBound));
    // Running: the same URL in other letters is ignored, whatever its kind.
    downloader.Download(upper.c_str(), file.c_str(), &m_recorder, 2, 0, 0, 0);
    downloader.Download(url.c_str(), file.c_str(), &m_recorder, 3, 0, 8, 0);
    m_server.Hold().Open();
    ASSERT_TRUE(m_recorder.WaitFinal(url));
    // The one worker of this kind removes the finished task on its next walk,
    // before it takes the following download.
    std::wstring next = m_server.WUrl("/file/next");
    downloader.Download(next.c_str(), m_folder.WFile("next").c_str(), &m_recorder, 0, 0, 0, 0);
    ASSERT_TRUE(m_recorder.WaitFinal(next));
    EXPECT_EQ(m_recorder.Statuses(url), (std::vector<int>{1, 3}));
    EXPECT_EQ(m_server.Hits("/gate/dup"), 1);
    for (const Event& e : m_recorder.Events()) {
        EXPECT_NE(e.user1, 2);
        EXPECT_NE(e.user1, 3);
    }
    // Removed: queued again.
    downloader.Download(upper.c_str(), file.c_str(), &m_recorder, 4, 0, 0, 0);
    ASSERT_TRUE(m_recorder.WaitFinal(upper));
    EXPECT_EQ(m_recorder.Statuses(upper), (std::vector<int>{1, 3}));
    EXPECT_EQ(m_server.Hits("/gate/dup"), 2);
}

TEST_F(DownloadPoolTest, KindEightRunsTwoAtOnceOtherKindsOneAfterTheOther) {
    // Before the pool: a worker may still be inside a notify of `serial` when
    // the last wait returns, so the pool (which joins its workers) must go
    // first.
    TransferTestServer other(std::chrono::milliseconds(300));
    Recorder serial;
    CLogicDownloader downloader;
    std::wstring a = m_server.WUrl("/meet/a"), b = m_server.WUrl("/meet/b");
    downloader.Download(a.c_str(), m_folder.WFile("a").c_str(), &m_recorder, 0, 0, 8, 0);
    downloader.Download(b.c_str(), m_folder.WFile("b").c_str(), &m_recorder, 0, 0, 8, 0);
    ASSERT_TRUE(m_recorder.WaitFinal(a));
    ASSERT_TRUE(m_recorder.WaitFinal(b));
    EXPECT_EQ(m_server.Peak(), 2);
    std::thread::id threadA, threadB;
    for (const Event& e : m_recorder.Events()) {
        (e.url == a ? threadA : threadB) = e.thread;
    }
    EXPECT_NE(threadA, threadB);

    std::wstring c = other.WUrl("/meet/c"), d = other.WUrl("/meet/d");
    downloader.Download(c.c_str(), m_folder.WFile("c").c_str(), &serial, 0, 0, 3, 0);
    downloader.Download(d.c_str(), m_folder.WFile("d").c_str(), &serial, 0, 0, 5, 0);
    ASSERT_TRUE(serial.WaitFinal(d));
    EXPECT_EQ(other.Peak(), 1);
    std::vector<Event> events = serial.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].url, c);
    EXPECT_EQ(events[1].url, c);
    EXPECT_EQ(events[2].url, d);
    EXPECT_EQ(events[3].status, 3);
    EXPECT_EQ(events[0].thread, events[3].thread);
    EXPECT_NE(events[0].thread, threadA);
    EXPECT_NE(events[0].thread, threadB);
}

TEST_F(DownloadPoolTest, CancelAllDropsWaitingDownloadsSilently) {
    CLogicDownloader downloader;
    std::wstring running = m_server.WUrl("/gate/run");
    downloader.Download(running.c_str(), m_folder.WFile("run").c_str(), &m_recorder, 0, 0, 0, 0);
    ASSERT_TRUE(m_server.Requests().WaitFor(1, kBound));
    std::wstring w1 = m_server.WUrl("/file/w1"), w2 = m_server.WUrl("/file/w2");
    downloader.Download(w1.c_str(), m_folder.WFile("w1").c_str(), &m_recorder, 0, 0, 0, 0);
    downloader.Download(w2.c_str(), m_folder.WFile("w2").c_str(), &m_recorder, 0, 0, 0, 0);
    EXPECT_EQ(downloader.CancelAll(), 0);
    m_server.Hold().Open();
    ASSERT_TRUE(m_recorder.WaitFinal(running));
    std::wstring later = m_server.WUrl("/file/later");
    downloader.Download(later.c_str(), m_folder.WFile("later").c_str(), &m_recorder, 0, 0, 0, 0);
    ASSERT_TRUE(m_recorder.WaitFinal(later));
    EXPECT_EQ(m_recorder.Statuses(running), (std::vector<int>{1, 3}));
    EXPECT_TRUE(m_recorder.Statuses(w1).empty());
    EXPECT_TRUE(m_recorder.Statuses(w2).empty());
    EXPECT_EQ(m_server.Hits("/file/w1") + m_server.Hits("/file/w2"), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder.WFile("w1")));
}

TEST_F(DownloadPoolTest, CancelStopsTheRunningDownloadWithoutRetry) {
    CLogicDownloader downloader;
    std::wstring url = m_server.WUrl("/gate/cancel");
    downloader.Download(url.c_str(), m_folder.WFile("cancel").c_str(), &m_recorder, 0, 0, 8, 3);
    ASSERT_TRUE(m_server.Requests().WaitFor(1, kBound));
    EXPECT_EQ(downloader.Cancel(m_server.WUrl("/GATE/CANCEL").c_str()), 0);
    ASSERT_TRUE(m_recorder.WaitFinal(url));
    EXPECT_EQ(m_recorder.Statuses(url), (std::vector<int>{1, 4}));
    EXPECT_EQ(m_server.Hits("/gate/cancel"), 1);
    EXPECT_EQ(downloader.Cancel(L"http://127.0.0.1:1/none"), 0);
}

TEST_F(DownloadPoolTest, ShutdownStopsTheRunningDownloadAndDiscardsTheRest) {
    std::unique_ptr<CLogicDownloader> downloader(new CLogicDownloader());
    std::wstring running = m_server.WUrl("/gate/stuck");
    downloader->Download(running.c_str(), m_folder.WFile("stuck").c_str(), &m_recorder, 11, 12, 0, 5);
    ASSERT_TRUE(m_server.Requests().WaitFor(1, kBound));
    std::wstring waiting = m_server.WUrl("/file/waiting");
    downloader->Download(waiting.c_str(), m_folder.WFile("waiting").c_str(), &m_recorder, 21, 22, 0, 0);
    std::wstring silent = m_server.WUrl("/file/silent");
    downloader->Download(silent.c_str(), m_folder.WFile("silent").c_str(), nullptr, 0, 0, 0, 0);

    downloader.reset();  // returns once the stalled transfer was stopped and every worker joined
    EXPECT_EQ(NSNET::CDownLoader::GetInstance(), nullptr);
    std::vector<Event> events = m_recorder.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_EQ(events[1].status, 0);
    EXPECT_EQ(events[1].url, running);
    EXPECT_EQ(events[1].user1, 11);
    EXPECT_EQ(events[1].user2, 12);
    EXPECT_EQ(events[2].status, 0);
    EXPECT_EQ(events[2].url, waiting);
    EXPECT_EQ(events[2].user1, 21);
    EXPECT_EQ(m_server.Hits("/gate/stuck"), 1);  // not retried while stopping
}

TEST_F(DownloadPoolTest, ANotifyMayQueueTheNextDownload) {
    // Before the pool, as the notify reads them on a worker.
    std::wstring first = m_server.WUrl("/file/first"), second = m_server.WUrl("/file/second");
    std::wstring secondFile = m_folder.WFile("second");
    CLogicDownloader downloader;
    m_recorder.onNotify = [&](int status, const std::wstring& url) {
        if (status == 3 && url == first) {
            downloader.Download(second.c_str(), secondFile.c_str(), &m_recorder, 0, 0, 8, 0);
        }
    };
    downloader.Download(first.c_str(), m_folder.WFile("first").c_str(), &m_recorder, 0, 0, 8, 0);
    ASSERT_TRUE(m_recorder.WaitFinal(second));
    EXPECT_EQ(ReadAll(secondFile), "body:second");
}

}  // namespace

namespace {

// A receiver that bounds its own downloads, as the picture cache does.
class BoundedRecorder : public Recorder {
public:
    int64_t MaxDownloadBytes() const override { return 8; }
};

}  // namespace

// The pool asks each receiver how large its downloads may grow: one past
// that bound fails (it is not a transfer that another try would mend) and
// leaves no file, while one within it and the pool's other receivers are
// not touched by it.
TEST_F(DownloadPoolTest, AReceiversOwnBoundStopsItsDownloadsAndLeavesNoFile) {
    BoundedRecorder bounded;
    CLogicDownloader downloader;
    const std::wstring longer = m_server.WUrl("/file/longer"), shorter = m_server.WUrl("/file/abc");
    const std::wstring longerFile = m_folder.WFile("longer"), shorterFile = m_folder.WFile("short"),
                       otherFile = m_folder.WFile("other");
    downloader.Download(longer.c_str(), longerFile.c_str(), &bounded, 0, 0, 8, 3);
    ASSERT_TRUE(bounded.WaitFinal(longer));
    EXPECT_EQ(bounded.Statuses(longer), (std::vector<int>{1, 4}));
    EXPECT_EQ(m_server.Hits("/file/longer"), 1);
    EXPECT_FALSE(std::filesystem::exists(longerFile));
    downloader.Download(shorter.c_str(), shorterFile.c_str(), &bounded, 0, 0, 8, 0);
    ASSERT_TRUE(bounded.WaitFinal(shorter));
    EXPECT_EQ(ReadAll(shorterFile), "body:abc");
    downloader.Download(longer.c_str(), otherFile.c_str(), &m_recorder, 0, 0, 8, 0);
    ASSERT_TRUE(m_recorder.WaitFinal(longer));
    EXPECT_EQ(ReadAll(otherFile), "body:longer");
}
