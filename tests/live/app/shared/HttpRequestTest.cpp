/*
 * Checks the curl request helpers for text requests, downloads and uploads against a plain and a
 * TLS server on the loopback address. The suite registers the routes once; the request tests then
 * call a helper with a route's address and compare its return value and the resulting string or
 * file. Outputs preset to "untouched" or -1 show whether a failed call wrote to them. Routes that
 * imitate an unending peer carry limits of their own. The servers, the loop counter and the
 * trickle flag are shared by the suite, while the temporary folder belongs to a single test.
 */
#include "HttpRequest.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>
#include <vector>

#include "CLoopbackHttpServer.h"
#include "CTempFolder.h"
#include "CLoopbackHttpServer.h"
#include "EventLog.h"
#include "KesClock.h"
#include "TestFiles.h"

using kestest::CLoopbackHttpServer;
using kestest::CTempFolder;
using kestest::ReadAll;

namespace {

// The result of a download from a peer that cannot be verified: 60 or 77
// (see DownloadTable).
const int kRefusedPeer = -1;

// Used by the /big route and by the progress test, which compares the announced total with it.
const size_t kBigSize = 512 * 1024;

// Describes a repeated request header as its count and its values in order: two lines a and b give
// "2:a,b", none gives "0:". The count tells two header lines from a single one whose value
// contains a comma.
std::string Joined(const httplib::Request& req, const char* name) {
    std::string all;
    size_t count = req.get_header_value_count(name);
    for (size_t i = 0; i < count; ++i) {
        all += (i > 0 ? "," : "") + req.get_header_value(name, i);
    }
    return std::to_string(count) + ":" + all;
}

class HttpRequestTest : public ::testing::Test {
protected:
    // One plain and one TLS server for the whole suite: a key pair is slow
    // to make under the sanitizers.
    static void SetUpTestSuite() {
        s_server = new CLoopbackHttpServer();
        s_tls = new CLoopbackHttpServer(true);
        httplib::Server& s = s_server->Raw();
        s.Get("/data", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello data", "text/plain");
        });
        // An error status with a body. Text requests are expected to hand that body over, while
        // downloads must treat the status as a failure.
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("missing page", "text/plain");
        });
        s.Post("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("missing page", "text/plain");
        });
        s.Get("/redirect",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/data"); });
        s.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(Joined(req, "X-Line"), "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + ":" + req.body + "|" + Joined(req, "X-Line"), "text/plain");
        });
        s.Get("/empty",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        // Answers 304 whenever the header is present, whatever date it carries, so a test picks
        // the status by sending the header or leaving it out.
        s.Get("/conditional", [](const httplib::Request& req, httplib::Response& res) {
            if (req.has_header("If-Modified-Since")) {
                res.status = 304;
                return;
            }
            res.set_content("fresh", "text/plain");
        });
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // Sends 4096 bytes at offsets 0, 4096 and 8192 and ends at 12288, with no length
                // announced.
                if (offset < 3 * 4096) {
                    std::string chunk(4096, 'c');
                    sink.write(chunk.data(), chunk.size());
                } else {
                    sink.done();
                }
                return true;
            });
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(kBigSize, 'b'), "application/octet-stream");
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes, sends 10 and drops the connection.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The second call comes with offset 10. Returning false
                                         // there drops the connection 990 bytes short of the
                                         // announced length.
                                         if (offset > 0) {
                                             return false;
                                         }
                                         sink.write("0123456789", 10);
                                         return true;
                                     });
        });
        s.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
            std::string seen;
            // The files are kept in a map sorted by field name, so fileData comes before planId
            // whatever the order in the request.
            for (const auto& file : req.files) {
                seen += file.first + "=" + file.second.filename + ":" + file.second.content + ";";
            }
            res.set_content(seen, "text/plain");
        });
        s.Post("/exact1024", [](const httplib::Request&, httplib::Response& res) {
            // The body is exactly 1024 bytes with its first and last byte marked, so a byte lost
            // or replaced at either end shows in the upload test.
            std::string body(1024, 'x');
            body[0] = 'A';
            body[1023] = 'Z';
            res.set_content(body, "text/plain");
        });
        // A peer that never ends its answer: far more than the cap, in
        // chunks without a length. (It does end after kEndlessBytes, so that
        // a client without the cap fails the test instead of the machine.)
        auto endless = [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 // Static, so the 256 KiB block is built once and not
                                                 // again for each of up to 1024 chunks.
                                                 static const std::string chunk(256 * 1024, 'e');
                                                 if (offset >= kEndlessBytes) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // A failed write means that the client has hung up.
                                                 // Passing it on ends the answer at once instead of
                                                 // running on to the limit.
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
        };
        s.Get("/endless", endless);
        // Headers and one byte, then nothing until the suite ends (or 30 s,
        // so that a client without a stall bound fails the test instead of
        // holding it).
        auto trickle = [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                    if (offset == 0) {
                        // The single byte shows the client that the answer has begun, so what
                        // follows is a stall in the middle of a body and not a failed connection.
                        return sink.write("t", 1);
                    }
                    std::unique_lock<std::mutex> lock(s_trickleLock);
                    // The condition covers a release that happened before the wait began, as well
                    // as wake-ups without a cause.
                    s_trickleEnd.wait_for(lock, std::chrono::seconds(30), [] { return s_trickleReleased; });
                    sink.done();
                    return true;
                });
        };
        s.Get("/trickle", trickle);
        s.Post("/trickle", trickle);
        s.Post("/endless", endless);
        // A body of the given size, with its length announced.
        s.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1].str()), 's'), "application/octet-stream");
        });
        // /hops/<n> redirects n times before it answers; /loop redirects to
        // itself (up to kLoopLimit times, for the same reason as above).
        auto hops = [](const httplib::Request& req, httplib::Response& res) {
            // /hops/2 leads to /hops/1 and then /hops/0, which answers: the number in the path is
            // the number of redirects to follow.
            int left = std::stoi(req.matches[1].str());
            if (left > 0) {
                res.set_redirect("/hops/" + std::to_string(left - 1));
            } else {
                res.set_content("landed", "text/plain");
            }
        };
        s.Get(R"(/hops/(\d+))", hops);
        s.Post(R"(/hops/(\d+))", hops);
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            // The counter also serves as a measurement: the redirect test reads from it how many
            // requests the client really made.
            if (++s_loopHits < kLoopLimit) {
                res.set_redirect("/loop");
            } else {
                res.set_content("landed", "text/plain");
            }
        });
        // Start comes after the routes are registered, so no request can meet a half-filled table.
        s_server->Start();
        s_tls->Raw().Get("/data", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secret", "text/plain");
        });
        s_tls->Start();
    }

    // Releases the waiting /trickle handlers before the servers are deleted, since a handler could
    // otherwise sleep on for the rest of its 30 seconds. The flag is set under the lock so that a
    // handler about to wait cannot miss it.
    static void TearDownTestSuite() {
        {
            std::lock_guard<std::mutex> guard(s_trickleLock);
            s_trickleReleased = true;
        }
        s_trickleEnd.notify_all();
        delete s_server;
        delete s_tls;
        s_server = nullptr;
        s_tls = nullptr;
    }

    // An address on a port where nothing listens, for failures that happen before any HTTP is
    // exchanged.
    std::string Refused(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(kestest::ClosedPort()) + path;
    }

    static constexpr size_t kEndlessBytes = 256u * 1024u * 1024u;
    static constexpr int kLoopLimit = 1000;
    // Atomic, because the /loop handler changes it while answering and the test thread reads it.
    static std::atomic<int> s_loopHits;
    static std::mutex s_trickleLock;
    static std::condition_variable s_trickleEnd;
    // Guarded by s_trickleLock. It starts as false and is set once, when the suite is torn down.
    static bool s_trickleReleased;
    static CLoopbackHttpServer* s_server;
    static CLoopbackHttpServer* s_tls;
    // Bound anew for each test object. gtest creates those after SetUpTestSuite, so the pointers
    // are already set by then.
    CLoopbackHttpServer& m_server = *s_server;
    CLoopbackHttpServer& m_tls = *s_tls;
    CTempFolder m_folder;
};

std::atomic<int> HttpRequestTest::s_loopHits{0};
std::mutex HttpRequestTest::s_trickleLock;
std::condition_variable HttpRequestTest::s_trickleEnd;
bool HttpRequestTest::s_trickleReleased = false;
CLoopbackHttpServer* HttpRequestTest::s_server = nullptr;
CLoopbackHttpServer* HttpRequestTest::s_tls = nullptr;

// One text request and its outcome. The body is used only when post is set, and header may hold
// several lines separated by "||".
struct TextCase {
    const char* name;
    bool post;
    std::string url;
    std::string body;
    std::string header;
    bool ok;
    std::string response;  // what the response string holds afterwards
};

TEST_F(HttpRequestTest, PostAndGetTable) {
    const std::string https = m_tls.Url("/data");
    std::string upperHttps = https;
    // Replaces just the five letters of the scheme, so a check that compares it with lowercase
    // "https" alone would miss this address.
    upperHttps.replace(0, 5, "HTTPS");
    // What counts as success is a completed exchange: a 404 returns true along with its page,
    // while a refused connection or a rejected certificate returns false and leaves the string
    // alone. The address with https in its query shows that the query does not decide how the peer
    // is treated. The post with a zero byte gives its length of 5 explicitly, as the literal alone
    // would end at "ab", and the body sent is still expected to stop there.
    const TextCase cases[] = {
        {"get body", false, m_server.Url("/data"), "", "", true, "hello data"},
        {"404 post keeps error body", true, m_server.Url("/missing"), "a=1", "", true, "missing page"},
        {"404 get keeps error body", false, m_server.Url("/missing"), "", "", true, "missing page"},
        {"redirect followed", false, m_server.Url("/redirect"), "", "", true, "hello data"},
        {"https in the query of an http url", false, m_server.Url("/data?next=https://x"), "", "", true,
         "hello data"},
        {"two lines in order", false, m_server.Url("/headers"), "", "X-Line: a||X-Line: b", true, "2:a,b"},
        {"trailing separator adds nothing", false, m_server.Url("/headers"), "", "X-Line: a||X-Line: b||",
         true, "2:a,b"},
        {"empty header text", false, m_server.Url("/headers"), "", "", true, "0:"},
        {"post body and headers", true, m_server.Url("/echo"), "k=v&x=%20", "X-Line: one", true,
         "POST:k=v&x=%20|1:one"},
        {"post body stops at zero byte", true, m_server.Url("/echo"), std::string("ab\0cd", 5), "", true,
         "POST:ab|0:"},
        {"empty answer", false, m_server.Url("/empty"), "", "", true, ""},
        {"refused port", false, Refused("/data"), "", "", false, "untouched"},
        {"refused port post", true, Refused("/data"), "x", "", false, "untouched"},
        {"self-signed https refused", false, https, "", "", false, "untouched"},
        {"capital scheme still verified", false, upperHttps, "", "", false, "untouched"},
    };
    for (const TextCase& c : cases) {
        // Set again for every row, so a leftover from the row before cannot pass for an untouched
        // string.
        std::string response = "untouched";
        bool ok = c.post ? CurlPost(c.url, c.body, response, c.header) : CurlGet(c.url, response, c.header);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(response, c.response) << c.name;
    }
}

// Answers in memory are capped and redirects limited: an endless body or an
// endless chain of redirects fails the request instead of holding its thread
// (and memory) for ever.
TEST_F(HttpRequestTest, AnswersAndRedirectsAreBounded) {
    const size_t cap = kHttpMaxAnswerBytes;
    const std::string hopsOk = "/hops/" + std::to_string(kHttpMaxRedirects);
    const std::string hopsTooMany = "/hops/" + std::to_string(kHttpMaxRedirects + 1);
    struct BoundCase {
        const char* name;
        bool post;
        std::string path;
        bool ok;
        // The length is enough to tell the outcomes apart: 9 is "untouched", 6 is "landed", and
        // the cap itself means that the whole body arrived.
        size_t size;  // of the response afterwards
    } cases[] = {
        {"endless get", false, "/endless", false, 9},
        {"endless post", true, "/endless", false, 9},
        {"body at the cap", false, "/sized/" + std::to_string(cap), true, cap},
        {"announced body over the cap", false, "/sized/" + std::to_string(cap + 1), false, 9},
        {"redirects up to the limit", false, hopsOk, true, 6},
        {"post redirects up to the limit", true, hopsOk, true, 6},
        {"one redirect too many", false, hopsTooMany, false, 9},
        {"one redirect too many, post", true, hopsTooMany, false, 9},
        {"redirect loop", false, "/loop", false, 9},
    };
    // The rows sit right on the edges: a body of exactly the cap passes and one byte more fails,
    // and the same holds for the redirect limit and one hop beyond it. A failed request must not
    // hand over the part it had already received.
    for (const BoundCase& c : cases) {
        std::string response = "untouched";
        bool ok = c.post ? CurlPost(m_server.Url(c.path), "a=1", response, "")
                         : CurlGet(m_server.Url(c.path), response, "");
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(response.size(), c.size) << c.name;
    }
    // The first request plus one for each redirect followed. This holds because only one row asks
    // for /loop; another request to it would raise the count.
    EXPECT_EQ(s_loopHits.load(), kHttpMaxRedirects + 1);

    // The upload's answer has the same cap.
    std::string path = m_folder.File("report.txt");
    kestest::WriteAll(path, "file body");
    std::string response = "untouched";
    // libcurl returns this code when the write callback does not accept the data, so the cap takes
    // effect while the body is arriving.
    EXPECT_EQ(CurlUploadFile(m_server.Url("/endless"), path, response, 0), CURLE_WRITE_ERROR);
    EXPECT_EQ(response, "untouched");
}

// One download and its outcome. A null header selects the plain function, and a null content means
// that the file is not compared inside the loop.
struct DownloadCase {
    const char* name;
    std::string url;
    const char* header;  // null: CurlDownloadFile
    int result;
    long status;          // stored status, checked when header is given and result is 0
    const char* content;  // file content afterwards
};

TEST_F(HttpRequestTest, DownloadTable) {
    // Unlike a text request, a download fails on a 404. The target is expected to exist in all
    // these cases, empty when no body was accepted and holding the received part when the transfer
    // broke off. A 304 counts as success with an empty file, so a caller needs the stored status
    // to tell it from a new, empty body.
    const DownloadCase cases[] = {
        {"plain", m_server.Url("/data"), nullptr, 0, 0, "hello data"},
        {"redirect", m_server.Url("/redirect"), nullptr, 0, 0, "hello data"},
        {"404 fails, empty file", m_server.Url("/missing"), nullptr, CURLE_HTTP_RETURNED_ERROR, 0, ""},
        {"304 stored, empty file", m_server.Url("/conditional"),
         "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT", 0, 304, ""},
        {"other header gets 200", m_server.Url("/conditional"), "X-Other: 1", 0, 200, "fresh"},
        {"404 with header", m_server.Url("/missing"), "X-Other: 1", CURLE_HTTP_RETURNED_ERROR, 0, ""},
        {"chunked body", m_server.Url("/chunked"), nullptr, 0, 0, nullptr},
        {"broken transfer keeps the part", m_server.Url("/broken"), nullptr, CURLE_PARTIAL_FILE, 0,
         "0123456789"},
        {"refused", Refused("/data"), nullptr, CURLE_COULDNT_CONNECT, 0, ""},
        // Refused either way: by the peer check (60), or, on a machine without
        // a CA bundle, because nothing can be verified (77).
        {"self-signed https", m_tls.Url("/data"), nullptr, kRefusedPeer, 0, ""},
    };
    int n = 0;
    for (const DownloadCase& c : cases) {
        // Each row writes to a file numbered by its position, so no row can read what another one
        // left.
        std::wstring file = m_folder.WFile("out" + std::to_string(n++) + ".bin");
        long status = -1;
        int result = c.header == nullptr
                         ? CurlDownloadFile(c.url, file, nullptr, nullptr)
                         : CurlDownloadFileWithHeader(c.url, file, c.header, status, nullptr, nullptr);
        if (c.result == kRefusedPeer) {
            EXPECT_TRUE(result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE)
                << c.name << ": " << result;
        } else {
            EXPECT_EQ(result, c.result) << c.name;
        }
        if (c.header != nullptr && c.result == 0) {
            EXPECT_EQ(status, c.status) << c.name;
        }
        // Stops the test if the file is missing, before the comparison tries to read it.
        ASSERT_TRUE(std::filesystem::exists(file)) << c.name;
        if (c.content != nullptr) {
            EXPECT_EQ(ReadAll(file), c.content) << c.name;
        }
    }
    // The chunked row is the seventh, hence out6. Adding or removing a row above it changes this
    // number.
    EXPECT_EQ(ReadAll(m_folder.WFile("out6.bin")), std::string(3 * 4096, 'c'));
}

// When the target cannot be opened, the return value is the errno itself: ENOENT for a missing
// parent folder, EISDIR when the target is a folder. It shares the int result with the curl codes,
// so the number alone does not say which kind it is. The status stays at -1.
TEST_F(HttpRequestTest, DownloadReportsTheErrnoOfAFileThatCannotBeOpened) {
    std::wstring noFolder = m_folder.WFile("no/such/folder/file.bin");
    EXPECT_EQ(CurlDownloadFile(m_server.Url("/data"), noFolder, nullptr, nullptr), ENOENT);
    long status = -1;
    EXPECT_EQ(CurlDownloadFileWithHeader(m_server.Url("/data"), m_folder.Path().wstring(), "X-A: 1", status,
                                         nullptr, nullptr),
              EISDIR);
    EXPECT_EQ(status, -1);
}

// A download never writes through what its target's name is now: a link
// planted there (a folder another user could write) is replaced by the
// downloaded file, whatever the transfer's outcome, and the file it pointed
// to stays as it was. Nothing but the target is left beside it, and a
// relative target is refused before anything is sent.
TEST_F(HttpRequestTest, DownloadsReplaceALinkAtTheirTargetAndNeverWriteThroughIt) {
    namespace fs = std::filesystem;
    const fs::path victim = m_folder / "victim";
    kestest::WriteAll(victim, "the user's own file");
    // A folder apart from the victim, so the listing below shows just what a download left behind.
    const fs::path downloads = m_folder / "downloads";
    fs::create_directories(downloads);
    const struct {
        const char* name;
        std::string url;
        int64_t bound;
        int result;
        // Null means that no file may remain under the target's name; an empty string means that
        // an empty file must.
        const char* content;
    } cases[] = {
        {"whole body", m_server.Url("/data"), kHttpMaxDownloadBytes, 0, "hello data"},
        {"404", m_server.Url("/missing"), kHttpMaxDownloadBytes, CURLE_HTTP_RETURNED_ERROR, ""},
        {"broken transfer", m_server.Url("/broken"), kHttpMaxDownloadBytes, CURLE_PARTIAL_FILE, "0123456789"},
        {"over the bound", m_server.Url("/sized/1001"), 1000, CURLE_FILESIZE_EXCEEDED, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = downloads / "package.zip";
        // Plants the link anew in each round. create_symlink throws if the name is taken, which is
        // why the round ends by removing the target.
        fs::create_symlink(victim, target);
        EXPECT_EQ(CurlDownloadFile(c.url, target.wstring(), nullptr, nullptr, c.bound), c.result);
        EXPECT_EQ(ReadAll(victim), "the user's own file");
        EXPECT_FALSE(fs::is_symlink(target));
        if (c.content != nullptr) {
            EXPECT_EQ(ReadAll(target), c.content);
        } else {
            // symlink_status also notices a link whose target is missing, which a plain exists()
            // would pass over.
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(downloads)) {
            left.push_back(entry.path().filename().string());
        }
        // Besides the target itself nothing may remain, so a temporary file left beside it would
        // fail here.
        EXPECT_EQ(left, c.content != nullptr ? std::vector<std::string>{"package.zip"}
                                             : std::vector<std::string>{});
        fs::remove(target);
    }
    EXPECT_EQ(CurlDownloadFile(m_server.Url("/data"), L"relative/package.zip", nullptr, nullptr), EINVAL);
    EXPECT_EQ(CurlDownloadFile(m_server.Url("/data"), L"", nullptr, nullptr), EINVAL);
    // The refused relative path must not have created its folder in the working directory either.
    EXPECT_FALSE(fs::exists("relative"));
}

// Collects what the progress callback receives, as (total, now) pairs with the speed text of the
// same call at the same index.
struct ProgressLog {
    std::vector<std::pair<int64_t, int64_t>> calls;
    std::vector<std::string> speeds;
    int abortAfter = -1;  // abort on this call (0-based); -1 never
};

// A result other than 0 asks for the transfer to be aborted. The call is logged first and then
// counted, so with abortAfter 0 the first call already makes the size 1 and returns 1. The speed
// text is copied into a string, so the pointer is not needed after the call.
int RecordProgress(int64_t total, int64_t now, const char* speed, void* user) {
    ProgressLog* log = static_cast<ProgressLog*>(user);
    log->calls.emplace_back(total, now);
    log->speeds.push_back(speed);
    return (log->abortAfter >= 0 && static_cast<int>(log->calls.size()) > log->abortAfter) ? 1 : 0;
}

TEST_F(HttpRequestTest, ProgressCallback) {
    ProgressLog full;
    EXPECT_EQ(CurlDownloadFile(m_server.Url("/big"), m_folder.WFile("big"), &full, RecordProgress), 0);
    ASSERT_FALSE(full.calls.empty());
    for (const auto& call : full.calls) {
        // The total must be the announced size from the first call on, not 0 or a growing figure.
        EXPECT_EQ(call.first, static_cast<int64_t>(kBigSize));
    }
    // Digits, a point, two decimals and a single unit letter, such as "1.00K".
    const std::regex speed("[0-9]+\\.[0-9]{2}[GMKB]");
    for (const std::string& text : full.speeds) {
        EXPECT_TRUE(std::regex_match(text, speed)) << text;
    }
    EXPECT_EQ(ReadAll(m_folder.WFile("big")).size(), kBigSize);

    ProgressLog aborting;
    aborting.abortAfter = 0;
    long status = -1;
    EXPECT_EQ(CurlDownloadFileWithHeader(m_server.Url("/big"), m_folder.WFile("aborted"), "X-A: 1", status,
                                         &aborting, RecordProgress),
              CURLE_ABORTED_BY_CALLBACK);
    // One call in all: once the callback has asked to stop, it is not called again. The status is
    // not stored for an aborted transfer.
    EXPECT_EQ(aborting.calls.size(), 1u);
    EXPECT_EQ(status, -1);

    // Without an announced size the callback is never called.
    ProgressLog chunked;
    // With this setting even a single call would abort the download, so a result of 0 and an empty
    // log confirm each other.
    chunked.abortAfter = 0;
    EXPECT_EQ(CurlDownloadFile(m_server.Url("/chunked"), m_folder.WFile("chunked"), &chunked, RecordProgress),
              0);
    EXPECT_TRUE(chunked.calls.empty());
}

// The flag is already set when the first download starts, and /chunked announces no length, so
// cancelling must not depend on a known size. With the flag cleared, a download to the same file
// name runs to its end and stores the status.
TEST_F(HttpRequestTest, CancellableDownloadStopsWhenTheFlagIsSet) {
    std::atomic<bool> cancel{true};
    long status = -1;
    EXPECT_EQ(
        CurlDownloadFileCancellable(m_server.Url("/chunked"), m_folder.WFile("c"), "", &status, &cancel),
        CURLE_ABORTED_BY_CALLBACK);
    cancel = false;
    EXPECT_EQ(
        CurlDownloadFileCancellable(m_server.Url("/conditional"), m_folder.WFile("c"),
                                    "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT", &status, &cancel),
        0);
    EXPECT_EQ(status, 304);
}

// A peer that sends its headers and then nothing fails the transfer after the
// stall bound (30 s of clock time, one second here), whatever its kind.
TEST_F(HttpRequestTest, StalledTransfersFailAfterTheStallBound) {
    // Set before the first request, so that all four transfers below run with the shortened bound.
    KesClock::SetScaleForTesting(30);
    const auto start = std::chrono::steady_clock::now();
    std::string response = "untouched";
    EXPECT_FALSE(CurlGet(m_server.Url("/trickle"), response, ""));
    EXPECT_EQ(response, "untouched");
    EXPECT_FALSE(CurlPost(m_server.Url("/trickle"), "a=1", response, ""));
    EXPECT_EQ(CurlDownloadFile(m_server.Url("/trickle"), m_folder.WFile("t1"), nullptr, nullptr),
              CURLE_OPERATION_TIMEDOUT);
    std::atomic<bool> cancel{false};
    long status = -1;
    EXPECT_EQ(
        CurlDownloadFileCancellable(m_server.Url("/trickle"), m_folder.WFile("t2"), "", &status, &cancel),
        CURLE_OPERATION_TIMEDOUT);
    KesClock::SetScaleForTesting(1);
    // Four stalls of about a second each fit easily. A single transfer that ignored the scaled
    // clock would need 30 seconds and fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));

    // A text request can also be stopped from outside while it waits, well
    // before the stall bound (30 s again now).
    const auto asked = std::chrono::steady_clock::now();
    // The callback asks to stop the first time it is called. With the scale back at 1 the stall
    // bound could not act before 30 seconds, so finishing within 15 can only come from the
    // callback.
    EXPECT_FALSE(CurlGet(m_server.Url("/trickle"), response, "", [] { return true; }));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15));
}

// A download into a file stops at its caller's bound, announced or not, and
// leaves no file; a body at the bound is whole.
TEST_F(HttpRequestTest, DownloadsStopAtTheirBoundAndLeaveNoFile) {
    // The announced and the chunked body take different routes to the same failure: 1001 bytes can
    // be refused from the length alone, whereas /chunked announces none, so its 12288 bytes have
    // to be counted as they arrive.
    const struct {
        const char* name;
        std::string path;
        int64_t bound;
        int result;
    } cases[] = {
        {"endless picture", "/endless", kHttpMaxPictureBytes, CURLE_FILESIZE_EXCEEDED},
        {"announced over the bound", "/sized/1001", 1000, CURLE_FILESIZE_EXCEEDED},
        {"chunked over the bound", "/chunked", 4096, CURLE_FILESIZE_EXCEEDED},
        {"at the bound", "/sized/1000", 1000, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The three download functions take the bound as their last argument and must agree: 0 is
        // the plain one, 1 the one with a header, 2 the cancellable one.
        for (int way = 0; way < 3; ++way) {
            // A new name for each of the twelve runs, so a file left by one way cannot be taken
            // for the result of another.
            std::wstring file = m_folder.WFile("bound" + std::to_string(n++));
            long status = -1;
            std::atomic<bool> cancel{false};
            int result = way == 0   ? CurlDownloadFile(m_server.Url(c.path), file, nullptr, nullptr, c.bound)
                         : way == 1 ? CurlDownloadFileWithHeader(m_server.Url(c.path), file, "X-A: 1", status,
                                                                 nullptr, nullptr, c.bound)
                                    : CurlDownloadFileCancellable(m_server.Url(c.path), file, "", &status,
                                                                  &cancel, c.bound);
            EXPECT_EQ(result, c.result) << c.name << " " << way;
            if (c.result == 0) {
                EXPECT_EQ(ReadAll(file).size(), static_cast<size_t>(c.bound)) << c.name << " " << way;
            } else {
                EXPECT_FALSE(std::filesystem::exists(file)) << c.name << " " << way;
            }
        }
    }
}

// A value equal to a power of 1024 keeps the smaller unit: 1024 stays "1024.00B", while 1025 is
// divided by 1024 and rounds to "1.00K".
TEST(FormatTransferSpeed, UnitsSwitchStrictlyAboveEachPower) {
    const std::pair<double, const char*> cases[] = {
        {0, "0.00B"},
        {1024, "1024.00B"},
        {1025, "1.00K"},
        {1048576, "1024.00K"},
        {1048577, "1.00M"},
        {1073741824.0, "1024.00M"},
        {2.5 * 1073741824.0, "2.50G"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTransferSpeed(c.first), c.second) << c.first;
    }
}

// The planId field is sent only for a positive number; with 0 or -3 the form carries just the
// file. The file part gives the bare name report.txt, not the path it was read from.
TEST_F(HttpRequestTest, UploadFile) {
    std::string path = m_folder.File("report.txt");
    kestest::WriteAll(path, "file body");
    struct UploadCase {
        int planId;
        std::string expected;
    };
    const UploadCase cases[] = {
        {7, "fileData=report.txt:file body;planId=:7;"},
        {0, "fileData=report.txt:file body;"},
        {-3, "fileData=report.txt:file body;"},
    };
    for (const UploadCase& c : cases) {
        std::string response = "untouched";
        EXPECT_EQ(CurlUploadFile(m_server.Url("/upload"), path, response, c.planId), 0) << c.planId;
        EXPECT_EQ(response, c.expected) << c.planId;
    }

    // An answer of exactly 1024 bytes must arrive with its full length and with both marked ends
    // in place.
    std::string exact;
    EXPECT_EQ(CurlUploadFile(m_server.Url("/exact1024"), path, exact, 0), 0);
    ASSERT_EQ(exact.size(), 1024u);
    EXPECT_EQ(exact.front(), 'A');
    EXPECT_EQ(exact.back(), 'Z');

    std::string response = "untouched";
    // A missing local file and a refused connection both give a result other than 0, and neither
    // may write to the response.
    EXPECT_NE(CurlUploadFile(m_server.Url("/upload"), m_folder.File("absent.txt"), response, 0), 0);
    EXPECT_NE(CurlUploadFile(Refused("/upload"), path, response, 0), 0);
    EXPECT_EQ(response, "untouched");
}

}  // namespace
