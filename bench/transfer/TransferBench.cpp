// transfer_bench: measures, against one loopback server in this process,
//  (a) N downloads of S MiB through the download pool at its kind-8
//      concurrency (two workers) against the same downloads made by libcurl
//      directly on two threads;
//  (b) M small REST-style POSTs through the upload pool (kind 8, one at a
//      time) against the same POSTs made by libcurl directly, one at a time;
//  (c) the peak resident memory of one large download through the pool, in
//      a child process of its own so that nothing else counts.
// Both sides make a fresh easy handle per transfer, as the pools do.
//
// (a) runs in R rounds and (b) in P rounds. Within a round each side runs
// its whole batch once, the side that goes first changing from round to
// round, so that a change of the machine's load, its caches or the sockets
// left in TIME_WAIT by earlier batches falls on both sides alike. A round's
// ratio compares the two sides of that round; the figures are the medians
// over the rounds.
// The last line prints the ratios pool/libcurl.
//
//   transfer_bench [--downloads 64] [--size-mib 16] [--posts 500] [--submitters 4] [--big-mib 1024]
//                  [--rounds 5] [--post-rounds 15]
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CDownLoader.h"
#include "CLogicDownloader.h"
#include "CLogicUploader.h"
#include "CLoopbackHttpServer.h"
#include "CTempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int downloads = 64;
    int sizeMib = 16;
    int posts = 500;
    int bigMib = 1024;
    int submitters = 4;
    int rounds = 5;       // of the downloads
    int postRounds = 15;  // of the POSTs, which are quick and vary more
};

const char kRestAnswer[] = "{\"code\":0,\"data\":{\"id\":1,\"name\":\"lesson\"},\"message\":\"ok\"}";

// Serves bytes of a repeating 64 KiB pattern without holding a body whole.
void ServePattern(httplib::Response& res, size_t size) {
    static const std::string pattern = [] {
        std::string p(64 * 1024, '\0');
        for (size_t i = 0; i < p.size(); ++i) {
            p[i] = static_cast<char>('a' + i % 26);
        }
        return p;
    }();
    res.set_content_provider(size, "application/octet-stream",
                             [](size_t offset, size_t length, httplib::DataSink& sink) {
                                 size_t start = offset % pattern.size();
                                 size_t n = std::min(length, pattern.size() - start);
                                 return sink.write(pattern.data() + start, n);
                             });
}

class Waiter : public NSNET::IDownloadNotify, public NSNET::IUploadNotify {
public:
    int OnDownloadNotify(int status, const wchar_t*, const wchar_t*, const char*, int64_t, int, intptr_t,
                         intptr_t) override {
        Final(status);
        return 0;
    }
    int OnDownloadDiscard(const wchar_t*, const wchar_t*, intptr_t, intptr_t) override {
        Final(TRANSFER_FAILED);
        return 0;
    }
    int OnUploadNotify(int status, const char*, const char*, const char*, int64_t, int, intptr_t, intptr_t,
                       intptr_t) override {
        Final(status);
        return 0;
    }
    int OnUploadDiscard(const char*, const char*, intptr_t, intptr_t) override {
        Final(TRANSFER_FAILED);
        return 0;
    }
    // `count`: the final notifications that Wait waits for. The waiting
    // thread is woken once, by the last of them: a wake-up per transfer
    // would be the bench's cost, which the libcurl side does not pay.
    explicit Waiter(int count) : m_count(count) {}

    // Waits (bounded) for the final notifications; returns the failures.
    int Wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_cond.wait_for(lock, std::chrono::minutes(10), [&] { return m_done >= m_count; });
        return m_failed + (m_count - m_done);
    }

private:
    void Final(int status) {
        if (status == TRANSFER_STARTED || status == TRANSFER_DATA) {
            return;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_done;
        if (status == TRANSFER_FAILED) {
            ++m_failed;
        }
        if (m_done == m_count) {
            m_cond.notify_all();
        }
    }
    std::mutex m_lock;
    std::condition_variable m_cond;
    const int m_count;
    int m_done = 0;
    int m_failed = 0;
};

size_t WriteFile(char* data, size_t size, size_t count, void* file) {
    return fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

size_t Discard(char*, size_t size, size_t count, void* text) {
    static_cast<std::string*>(text)->append(size * count, ' ');
    return size * count;
}

bool DirectDownload(const std::string& url, const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    fclose(file);
    return result == CURLE_OK;
}

bool DirectPost(const std::string& url, const std::string& body, const char* header) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, header);
    std::string response;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    return result == CURLE_OK && !response.empty();
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakRssKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Child: one large download through the pool; prints its peak memory.
int RunHugeChild(const std::string& url, const std::string& path) {
    Waiter waiter(1);
    std::wstring wideUrl(url.begin(), url.end());
    std::wstring widePath(path.begin(), path.end());
    int failed = 0;
    {
        CLogicDownloader downloader;
        downloader.Download(wideUrl.c_str(), widePath.c_str(), &waiter, 0, 0, 8, 0);
        failed = waiter.Wait();
    }
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    std::filesystem::remove(path, ec);
    printf("%ld %d %ju\n", PeakRssKib(), failed, size);
    return failed == 0 ? 0 : 1;
}

int ParseInt(const char* text, int fallback) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return (end != text && *end == '\0' && value > 0 && value < 1000000) ? static_cast<int>(value) : fallback;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// What one side measured over the rounds.
struct Side {
    std::vector<double> rates;
    int failed = 0;
};

// Runs `sides` batches per round, the one going first turning round by round,
// and stores each batch's rate (per second) and failures.
void RunRounds(int rounds, std::vector<Side>& sides,
               const std::vector<std::function<double(int& failed)>>& batches) {
    const int count = static_cast<int>(batches.size());
    sides.assign(count, Side());
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < count; ++k) {
            int which = (round + k) % count;
            int failed = 0;
            sides[which].rates.push_back(batches[which](failed));
            sides[which].failed += failed;
        }
    }
}

// The median over the rounds of side a's rate relative to side b's in the
// same round.
double MedianRatio(const Side& a, const Side& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.rates.size() && i < b.rates.size(); ++i) {
        ratios.push_back(b.rates[i] > 0 ? a.rates[i] / b.rates[i] : 0);
    }
    return Median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc == 4 && std::strcmp(argv[1], "--child-huge") == 0) {
        return RunHugeChild(argv[2], argv[3]);
    }
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h" || i + 1 >= argc) {
            printf(
                "usage: %s [--downloads N] [--size-mib S] [--posts M] [--submitters T] [--big-mib B] "
                "[--rounds R] [--post-rounds P]\n",
                argv[0]);
            return flag == "--help" || flag == "-h" ? 0 : 2;
        }
        const char* value = argv[++i];
        if (flag == "--downloads") {
            options.downloads = ParseInt(value, options.downloads);
        } else if (flag == "--size-mib") {
            options.sizeMib = ParseInt(value, options.sizeMib);
        } else if (flag == "--posts") {
            options.posts = ParseInt(value, options.posts);
        } else if (flag == "--submitters") {
            options.submitters = ParseInt(value, options.submitters);
        } else if (flag == "--big-mib") {
            options.bigMib = ParseInt(value, options.bigMib);
        } else if (flag == "--rounds") {
            options.rounds = ParseInt(value, options.rounds);
        } else if (flag == "--post-rounds") {
            options.postRounds = ParseInt(value, options.postRounds);
        } else {
            fprintf(stderr, "unknown flag %s\n", flag.c_str());
            return 2;
        }
    }
    curl_global_init(CURL_GLOBAL_ALL);
    const size_t blobSize = static_cast<size_t>(options.sizeMib) << 20;
    const size_t bigSize = static_cast<size_t>(options.bigMib) << 20;

    kestest::CLoopbackHttpServer server;
    server.Raw().Get(R"(/blob/(\d+))", [blobSize](const httplib::Request&, httplib::Response& res) {
        ServePattern(res, blobSize);
    });
    server.Raw().Get(
        "/huge", [bigSize](const httplib::Request&, httplib::Response& res) { ServePattern(res, bigSize); });
    server.Raw().Post(R"(/rest/(\d+))", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kRestAnswer, "application/json");
    });
    server.Start();
    kestest::CTempFolder folder;
    const double totalMib = static_cast<double>(options.downloads) * options.sizeMib;

    // (a) downloads: pool at kind 8 (two workers) and libcurl on two threads.
    auto poolDownloads = [&](int& failed) {
        Waiter waiter(options.downloads);
        CLogicDownloader downloader;
        auto start = Clock::now();
        for (int i = 0; i < options.downloads; ++i) {
            std::string url = server.Url("/blob/" + std::to_string(i));
            std::wstring wideUrl(url.begin(), url.end());
            downloader.Download(wideUrl.c_str(), folder.WFile("p" + std::to_string(i)).c_str(), &waiter, 0, 0,
                                8, 0);
        }
        failed = waiter.Wait();
        double rate = totalMib / Seconds(start);
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
        return rate;
    };
    auto directDownloads = [&](int& failed) {
        std::atomic<int> next{0};
        std::atomic<int> directFailed{0};
        auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&] {
                for (int i = next++; i < options.downloads; i = next++) {
                    if (!DirectDownload(server.Url("/blob/" + std::to_string(i)),
                                        folder.File("d" + std::to_string(i)))) {
                        ++directFailed;
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        double rate = totalMib / Seconds(start);
        failed = directFailed.load();
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
        return rate;
    };
    std::vector<Side> downloads;
    RunRounds(options.rounds, downloads, {poolDownloads, directDownloads});
    const double downloadRatio = MedianRatio(downloads[0], downloads[1]);
    printf("downloads: %d x %d MiB, %d rounds  pool %.1f MiB/s (%d failed)  libcurl %.1f MiB/s (%d failed)\n",
           options.downloads, options.sizeMib, options.rounds, Median(downloads[0].rates),
           downloads[0].failed, Median(downloads[1].rates), downloads[1].failed);

    // (b) REST-style POSTs, one at a time on both sides.
    const std::string body = "lessonId=1001&role=1&clientType=1&clientVersion=1.0.0&platform=1&OSbit=64";
    const char* header = "Content-Type: application/x-www-form-urlencoded;";
    // The pool's worker takes the requests in order, one at a time, however
    // many threads submit them; the run with several submitting threads
    // shows that they do not slow it down.
    auto poolPosts = [&](int submitters, int& failed) {
        Waiter waiter(options.posts);
        CLogicUploader uploader;
        std::string host = server.Host();
        std::atomic<int> nextPost{0};
        auto postStart = Clock::now();
        std::vector<std::thread> senders;
        for (int t = 0; t < submitters; ++t) {
            senders.emplace_back([&] {
                for (int i = nextPost++; i < options.posts; i = nextPost++) {
                    std::string path = "/rest/" + std::to_string(i);
                    uploader.Upload(host.c_str(), &waiter, 80, path.c_str(), header, body.c_str(),
                                    static_cast<int>(body.size()), 0, 0, 8, 0, 0, 0, 1);
                }
            });
        }
        for (std::thread& sender : senders) {
            sender.join();
        }
        failed = waiter.Wait();
        return options.posts / Seconds(postStart);
    };
    // The pool's requests run on its worker, a thread that each batch's pool
    // starts; libcurl's run likewise on a thread started for the batch, so
    // that the two sides differ in what they do, not in where it runs.
    auto directPosts = [&](int& failed) {
        int directFailed = 0;
        auto postStart = Clock::now();
        std::thread poster([&] {
            for (int i = 0; i < options.posts; ++i) {
                if (!DirectPost(server.Url("/rest/" + std::to_string(i)), body, header)) {
                    ++directFailed;
                }
            }
        });
        poster.join();
        failed = directFailed;
        return options.posts / Seconds(postStart);
    };
    std::vector<Side> posts;
    RunRounds(options.postRounds, posts,
              {[&](int& failed) { return poolPosts(1, failed); },
               [&](int& failed) { return poolPosts(options.submitters, failed); }, directPosts});
    const double uploadRatio = MedianRatio(posts[0], posts[2]);
    const double uploadManyRatio = MedianRatio(posts[1], posts[2]);
    printf(
        "posts: %d one at a time, %d rounds  pool %.0f req/s from 1 submitting thread (%d failed), %.0f "
        "req/s "
        "from %d (%d failed)  libcurl %.0f req/s (%d failed)\n",
        options.posts, options.postRounds, Median(posts[0].rates), posts[0].failed, Median(posts[1].rates),
        options.submitters, posts[1].failed, Median(posts[2].rates), posts[2].failed);

    // (c) peak memory of one large download through the pool, in a child.
    char self[4096] = {0};
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string command = std::string("'") + std::string(self, length > 0 ? length : 0) + "' --child-huge '" +
                          server.Url("/huge") + "' '" + folder.File("huge.bin") + "'";
    long peakKib = -1;
    int hugeFailed = 1;
    uintmax_t hugeSize = 0;
    if (FILE* child = popen(command.c_str(), "r")) {
        if (fscanf(child, "%ld %d %ju", &peakKib, &hugeFailed, &hugeSize) != 3) {
            peakKib = -1;
        }
        pclose(child);
    }
    printf("large download: %d MiB through the pool, %ju bytes written, peak resident memory %.1f MiB%s\n",
           options.bigMib, hugeSize, peakKib / 1024.0, hugeFailed == 0 ? "" : " (FAILED)");

    // Each the median of the rounds' ratios.
    printf("ratios pool/libcurl: download %.3f upload %.3f (upload from %d submitting threads %.3f)\n",
           downloadRatio, uploadRatio, options.submitters, uploadManyRatio);
    server.Stop();
    curl_global_cleanup();
    return 0;
}
