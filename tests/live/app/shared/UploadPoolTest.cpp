#include "CLogicUploader.h"
#include "CUpLoader.h"
#include "HttpRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "CRecordingWindow.h"
#include "CTempFolder.h"
#include "CLoopbackHttpServer.h"
#include "EventLog.h"
#include "KesClock.h"
#include "TestFiles.h"
#include "TransferTestServer.h"

using kestest::TransferTestServer;

namespace {

const std::chrono::milliseconds kUploadBound(10000);

struct UploadEvent {
    int status;  // 0 for a discard
    std::string url;
    std::string path;
    std::string data;
    intptr_t user1;
    intptr_t user2;
    intptr_t extra;
    std::thread::id thread;
};

class UploadRecorder : public NSNET::IUploadNotify, public kestest::EventLog<UploadEvent> {
public:
    int OnUploadNotify(int status, const char* url, const char* path, const char* data, int64_t dataLength,
                       int reserved, intptr_t user1, intptr_t user2, intptr_t extra) override {
        EXPECT_EQ(reserved, 0);
        std::string bytes;
        if (status == 2) {
            EXPECT_NE(data, nullptr);
            EXPECT_GT(dataLength, 0);
            bytes.assign(data, static_cast<size_t>(dataLength));
            EXPECT_EQ(data[dataLength], '\0');
        } else {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(dataLength, 0);
        }
        Add({status, url, path, bytes, user1, user2, extra, std::this_thread::get_id()});
        if (onNotify) {
            onNotify(status, path);
        }
        return 0;
    }
    int OnUploadDiscard(const char* url, const char* path, intptr_t user1, intptr_t user2) override {
        Add({0, url, path, "", user1, user2, 0, std::this_thread::get_id()});
        return 0;
    }

    // Waits until the request to `path` got status 3 or 4.
    bool WaitFinal(const std::string& path) {
        return WaitFor(
            [&](const UploadEvent& e) { return e.path == path && (e.status == 3 || e.status == 4); },
            kUploadBound);
    }
    std::vector<UploadEvent> Of(const std::string& path) {
        return Select([&](const UploadEvent& e) { return e.path == path; });
    }
    std::vector<int> Statuses(const std::string& path) {
        return StatusesOf([&](const UploadEvent& e) { return e.path == path; });
    }

    std::function<void(int, const std::string&)> onNotify;
};

class UploadPoolTest : public ::testing::Test {
protected:
    void Post(NSNET::IUploader& uploader, const std::string& path, const std::string& body, uint16_t kind = 8,
              int8_t retries = 1, intptr_t extra = 0, bool duplicates = false, bool isPost = true) {
        uploader.Upload(m_server.Host().c_str(), &m_recorder, 80, path.c_str(), "X-A: 1||X-B: 2",
                        body.c_str(), static_cast<int>(body.size()), 101, 102, kind, retries, extra,
                        duplicates, isPost);
    }

    TransferTestServer m_server;
    UploadRecorder m_recorder;
};

struct RequestCase {
    const char* name;
    std::string path;
    bool isPost;
    std::string body;
    int bodyLength;
    int8_t retries;
    std::vector<int> statuses;
    std::string data;  // of the status-2 call
    int hits;
};

TEST_F(UploadPoolTest, ReportsEachRequestInOrder) {
    const RequestCase cases[] = {
        {"post", "/echo/1", true, "a=1&b=2", 7, 1, {1, 2, 3}, "POST:a=1&b=2", 1},
        {"get ignores the body", "/echo/2?q=1", false, "ignored", 7, 1, {1, 2, 3}, "GET:", 1},
        {"body length counts", "/echo/3", true, "abcdef", 3, 1, {1, 2, 3}, "POST:abc", 1},
        {"no body", "/echo/4", true, "abc", 0, 1, {1, 2, 3}, "POST:", 1},
        {"404 is an answer", "/missing/1", true, "x", 1, 1, {1, 2, 3}, "missing page", 1},
        {"empty answer fails twice", "/empty/1", true, "x", 1, 1, {1, 1, 4}, "", 2},
        {"empty answer, no retry", "/empty/2", false, "", 0, 0, {1, 4}, "", 1},
        {"fails once, then succeeds", "/flaky/1", true, "x", 1, 1, {1, 1, 2, 3}, "ok:1", 2},
    };
    CLogicUploader uploader;
    intptr_t extra = 500;
    for (const RequestCase& c : cases) {
        uploader.Upload(m_server.Host().c_str(), &m_recorder, 80, c.path.c_str(), "", c.body.c_str(),
                        c.bodyLength, 101, 102, 8, c.retries, ++extra, 0, c.isPost);
        ASSERT_TRUE(m_recorder.WaitFinal(c.path)) << c.name;
        std::vector<UploadEvent> events = m_recorder.Of(c.path);
        EXPECT_EQ(m_recorder.Statuses(c.path), c.statuses) << c.name;
        std::string path = c.path.substr(0, c.path.find('?'));
        EXPECT_EQ(m_server.Hits(path), c.hits) << c.name;
        for (const UploadEvent& e : events) {
            EXPECT_EQ(e.url, m_server.Host()) << c.name;
            EXPECT_EQ(e.user1, 101) << c.name;
            EXPECT_EQ(e.user2, 102) << c.name;
            EXPECT_EQ(e.extra, e.status == 2 ? 0 : extra) << c.name;
            if (e.status == 2) {
                EXPECT_EQ(e.data, c.data) << c.name;
            }
            EXPECT_EQ(e.thread, events[0].thread) << c.name;
        }
    }
}

TEST_F(UploadPoolTest, FailuresOfTheConnectionAreRetriedAndReported) {
    CLogicUploader uploader;
    std::string refused = "http://127.0.0.1:" + std::to_string(kestest::ClosedPort());
    uploader.Upload(refused.c_str(), &m_recorder, 80, "/x", "", "a", 1, 0, 0, 8, 1, 7, 0, 1);
    ASSERT_TRUE(m_recorder.WaitFinal("/x"));
    EXPECT_EQ(m_recorder.Statuses("/x"), (std::vector<int>{1, 1, 4}));
    EXPECT_EQ(m_recorder.Of("/x").back().extra, 7);

    // A host without a scheme is plain HTTP; the port argument changes nothing.
    std::string bare = m_server.Host().substr(7);
    uploader.Upload(bare.c_str(), &m_recorder, 1234, "/echo/bare?x=1", nullptr, nullptr, 5, 0, 0, 8, 0, 0, 0,
                    1);
    ASSERT_TRUE(m_recorder.WaitFinal("/echo/bare?x=1"));
    EXPECT_EQ(m_recorder.Of("/echo/bare?x=1")[1].data, "POST:");

    // Nothing is queued without a host.
    EXPECT_EQ(uploader.Upload(nullptr, &m_recorder, 80, "/y", "", "", 0, 0, 0, 8, 0, 0, 0, 1), 0);
    EXPECT_EQ(uploader.Upload("", &m_recorder, 80, "/y", "", "", 0, 0, 0, 8, 0, 0, 0, 1), 0);
    Post(uploader, "/echo/after", "z");
    ASSERT_TRUE(m_recorder.WaitFinal("/echo/after"));
    EXPECT_TRUE(m_recorder.Of("/y").empty());
}

TEST_F(UploadPoolTest, DuplicatesAreDroppedUnlessAllowedAndTheBodyIsCopied) {
    CLogicUploader uploader;
    Post(uploader, "/gate/d", "one");
    ASSERT_TRUE(m_server.Requests().WaitFor(1, kUploadBound));
    std::string upperHost = "HTTP" + m_server.Host().substr(4);
    // The caller hears that its duplicate was dropped.
    EXPECT_EQ(
        uploader.Upload(upperHost.c_str(), &m_recorder, 80, "/GATE/D", "", "two", 3, 0, 0, 8, 1, 0, 0, 1), 1);
    Post(uploader, "/gate/d", "three", 2);
    m_server.Hold().Open();
    ASSERT_TRUE(m_recorder.WaitFinal("/gate/d"));
    Post(uploader, "/echo/next", "n");
    ASSERT_TRUE(m_recorder.WaitFinal("/echo/next"));
    EXPECT_EQ(m_server.Hits("/gate/d"), 1);
    EXPECT_TRUE(m_recorder.Of("/GATE/D").empty());
    EXPECT_EQ(m_recorder.Statuses("/gate/d"), (std::vector<int>{1, 2, 3}));

    // Allowed duplicates are both sent, one after the other, each with its
    // own body, which the pool copied before the caller's buffer changed.
    std::string body = "first";
    Post(uploader, "/echo/dd", body, 8, 1, 1, true);
    body.assign("XXXXX");
    Post(uploader, "/echo/dd", "second", 8, 1, 2, true);
    ASSERT_TRUE(m_server.Requests().WaitFor(4, kUploadBound));
    Post(uploader, "/echo/last", "l");
    ASSERT_TRUE(m_recorder.WaitFinal("/echo/last"));
    std::vector<std::string> data;
    for (const UploadEvent& e : m_recorder.Of("/echo/dd")) {
        if (e.status == 2) {
            data.push_back(e.data);
        }
    }
    EXPECT_EQ(data, (std::vector<std::string>{"POST:first", "POST:second"}));
    EXPECT_EQ(m_recorder.Statuses("/echo/dd"), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST_F(UploadPoolTest, KindEightRunsAloneOtherKindsShareTwoWorkers) {
    // Before the pool: a worker may still be inside a notify of `serial` when
    // the last wait returns, so the pool (which joins its workers) must go
    // first.
    TransferTestServer serialServer(std::chrono::milliseconds(300));
    UploadRecorder serial;
    CLogicUploader uploader;
    for (const char* path : {"/meet/a", "/meet/b"}) {
        uploader.Upload(serialServer.Host().c_str(), &serial, 80, path, "", "", 0, 0, 0, 8, 0, 0, 0, 1);
    }
    ASSERT_TRUE(serial.WaitFinal("/meet/b"));
    EXPECT_EQ(serialServer.Peak(), 1);
    std::vector<UploadEvent> events = serial.Events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[2].path, "/meet/a");
    EXPECT_EQ(events[2].status, 3);
    EXPECT_EQ(events[3].path, "/meet/b");
    EXPECT_EQ(events[0].thread, events[5].thread);

    for (const char* path : {"/meet/c", "/meet/d"}) {
        uploader.Upload(m_server.Host().c_str(), &m_recorder, 80, path, "", "", 0, 0, 0, 3, 0, 0, 0, 0);
    }
    ASSERT_TRUE(m_recorder.WaitFinal("/meet/c"));
    ASSERT_TRUE(m_recorder.WaitFinal("/meet/d"));
    EXPECT_EQ(m_server.Peak(), 2);
    std::vector<UploadEvent> c = m_recorder.Of("/meet/c"), d = m_recorder.Of("/meet/d");
    EXPECT_NE(c[0].thread, d[0].thread);
    EXPECT_NE(c[0].thread, events[0].thread);
    EXPECT_NE(d[0].thread, events[0].thread);
}

TEST_F(UploadPoolTest, CancelAllDropsWaitingRequestsSilently) {
    CLogicUploader uploader;
    Post(uploader, "/gate/run", "r");
    ASSERT_TRUE(m_server.Requests().WaitFor(1, kUploadBound));
    Post(uploader, "/echo/w1", "1");
    Post(uploader, "/echo/w2", "2");
    EXPECT_EQ(uploader.CancelAll(), 0);
    m_server.Hold().Open();
    Post(uploader, "/echo/later", "l");
    ASSERT_TRUE(m_recorder.WaitFinal("/echo/later"));
    EXPECT_EQ(m_recorder.Statuses("/gate/run"), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(m_recorder.Of("/echo/w1").empty());
    EXPECT_TRUE(m_recorder.Of("/echo/w2").empty());
    EXPECT_EQ(m_server.Hits("/echo/w1") + m_server.Hits("/echo/w2"), 0);
}

TEST_F(UploadPoolTest, ARequestEndingDuringShutdownDeliversItsDataButNoFinalStatus) {
    std::unique_ptr<CLogicUploader> uploader(new CLogicUploader());
    NSNET::CUpLoader* pool = NSNET::CUpLoader::GetInstance();
    ASSERT_NE(pool, nullptr);
    kestest::Gate started, stopping;
    m_recorder.onNotify = [&](int status, const std::string& path) {
        if (status == 1 && path == "/gate/s") {
            started.Open();
            stopping.Wait();  // hold the worker until shut-down has begun
        }
    };
    Post(*uploader, "/gate/s", "s");
    Post(*uploader, "/echo/waiting", "w");
    ASSERT_TRUE(started.Wait());
    std::thread watcher([&] {
        // Lets the request go once the pool is stopping.
        auto start = std::chrono::steady_clock::now();
        while (!pool->IsStopping() && std::chrono::steady_clock::now() - start < kUploadBound) {
            std::this_thread::yield();
        }
        stopping.Open();
        m_server.Hold().Open();
    });
    uploader.reset();
    watcher.join();
    EXPECT_EQ(NSNET::CUpLoader::GetInstance(), nullptr);
    EXPECT_EQ(m_recorder.Statuses("/gate/s"), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_recorder.Of("/gate/s")[1].data, "gated:s");
    EXPECT_EQ(m_recorder.Statuses("/echo/waiting"), (std::vector<int>{0}));
    EXPECT_EQ(m_recorder.Of("/echo/waiting")[0].user1, 101);
}

// A peer that answers without end, or redirects without end, fails the
// request (it is not retried for ever in memory), and shut-down ends while
// such a request runs.
TEST_F(UploadPoolTest, EndlessAnswersAndRedirectsFailAndShutdownEnds) {
    // Endless as far as the client's cap goes; it does stop at 256 MiB and
    // after 1000 redirects, so that a client without bounds fails the test
    // instead of the machine.
    kestest::Counter endlessHits;
    std::atomic<int> loops{0};
    kestest::CLoopbackHttpServer peer;  // after what its handlers use
    auto endless = [&](const httplib::Request&, httplib::Response& res) {
        endlessHits.Add();
        res.set_chunked_content_provider("application/octet-stream",
                                         [](size_t offset, httplib::DataSink& sink) {
                                             static const std::string chunk(256 * 1024, 'e');
                                             if (offset >= 256u * 1024u * 1024u) {
                                                 sink.done();
                                                 return true;
                                             }
                                             return sink.write(chunk.data(), chunk.size());
                                         });
    };
    peer.Raw().Get("/endless", endless);
    peer.Raw().Post("/endless", endless);
    peer.Raw().Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
        if (++loops < 1000) {
            res.set_redirect("/loop");
        } else {
            res.set_content("landed", "text/plain");
        }
    });
    peer.Start();

    // Filling the cap takes a while under the sanitizers on a busy machine.
    const std::chrono::seconds capBound(120);
    std::unique_ptr<CLogicUploader> uploader(new CLogicUploader());
    uploader->Upload(peer.Host().c_str(), &m_recorder, 80, "/endless", "", "a", 1, 0, 0, 8, 0, 0, 0, 1);
    ASSERT_TRUE(m_recorder.WaitFor(
        [](const UploadEvent& e) { return e.path == "/endless" && (e.status == 3 || e.status == 4); },
        capBound));
    EXPECT_EQ(m_recorder.Statuses("/endless"), (std::vector<int>{1, 4}));
    uploader->Upload(peer.Host().c_str(), &m_recorder, 80, "/loop", "", "", 0, 0, 0, 8, 0, 0, 0, 0);
    ASSERT_TRUE(m_recorder.WaitFinal("/loop"));
    EXPECT_EQ(m_recorder.Statuses("/loop"), (std::vector<int>{1, 4}));
    EXPECT_EQ(loops.load(), static_cast<int>(kHttpMaxRedirects) + 1);

    // Retried without limit: only shut-down ends it, and it does.
    uploader->Upload(peer.Host().c_str(), &m_recorder, 80, "/endless?again", "", "", 0, 0, 0, 8, -1, 0, 0, 0);
    ASSERT_TRUE(endlessHits.WaitFor(2, kUploadBound));
    uploader.reset();
    EXPECT_EQ(NSNET::CUpLoader::GetInstance(), nullptr);
    std::vector<int> statuses = m_recorder.Statuses("/endless?again");
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), 0);
}

// A peer that keeps a request going with a byte now and then (fast enough
// for the stall bound) holds the client's close only for a bounded while.
TEST_F(UploadPoolTest, ShutdownEndsInBoundedTimeWhileAPeerTrickles) {
    std::mutex lock;
    std::condition_variable released;
    bool done = false;
    kestest::Counter hits;
    kestest::CLoopbackHttpServer peer;
    peer.Raw().Get("/drip", [&](const httplib::Request&, httplib::Response& res) {
        hits.Add();
        res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            // A byte every 100 ms for up to a minute.
            std::unique_lock<std::mutex> guard(lock);
            if (offset > 600 ||
                released.wait_for(guard, std::chrono::milliseconds(100), [&] { return done; })) {
                sink.done();
                return true;
            }
            return sink.write("d", 1);
        });
    });
    peer.Start();

    KesClock::SetScaleForTesting(10);  // the five seconds of grace at shut-down: half a second
    std::unique_ptr<CLogicUploader> uploader(new CLogicUploader());
    uploader->Upload(peer.Host().c_str(), &m_recorder, 80, "/drip", "", "", 0, 0, 0, 8, 0, 0, 0, 0);
    ASSERT_TRUE(hits.WaitFor(1, kUploadBound));
    const auto start = std::chrono::steady_clock::now();
    uploader.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    KesClock::SetScaleForTesting(1);
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    released.notify_all();
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(NSNET::CUpLoader::GetInstance(), nullptr);
    EXPECT_EQ(m_recorder.Statuses("/drip"), (std::vector<int>{1, 0}));
}

// A worker that reports a failure to a window of the thread that shuts the
// pool down (the login window hears of a failed login so) is answered while
// that thread waits for the workers: the close ends, the report arrives.
TEST_F(UploadPoolTest, ShutdownHandlesAReportSentToTheClosingThread) {
    kestest::CRecordingWindow window;
    std::unique_ptr<CLogicUploader> uploader(new CLogicUploader());
    kestest::Gate failing;
    std::atomic<LRESULT> answer{-1};
    m_recorder.onNotify = [&](int status, const std::string& path) {
        if (status == 4 && path == "/empty/report") {
            failing.Open();
            answer = SendMessageW(window.Handle(), 1030, 7, 0);
        }
    };
    Post(*uploader, "/empty/report", "r", 8, 0);
    ASSERT_TRUE(failing.Wait());
    uploader.reset();
    EXPECT_EQ(NSNET::CUpLoader::GetInstance(), nullptr);
    EXPECT_EQ(answer.load(), 0);
    ASSERT_EQ(window.Count(1030), 1);
    EXPECT_EQ(window.Messages()[0].wParam, 7u);
}

TEST_F(UploadPoolTest, ANotifyMayQueueTheNextRequest) {
    CLogicUploader uploader;
    m_recorder.onNotify = [&](int status, const std::string& path) {
        if (status == 3 && path == "/echo/first") {
            Post(uploader, "/echo/second", "2");
        }
    };
    Post(uploader, "/echo/first", "1");
    ASSERT_TRUE(m_recorder.WaitFinal("/echo/second"));
    EXPECT_EQ(m_recorder.Statuses("/echo/second"), (std::vector<int>{1, 2, 3}));
}

}  // namespace
