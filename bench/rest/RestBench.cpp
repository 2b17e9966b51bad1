// rest_bench: measures, against one loopback server in this process,
//  (a) N gift-by-id requests (a queue-always row) through CWebRequest, posted
//      from T threads, from the first post to the end of the last handler,
//      against the same bytes sent by libcurl one at a time (a fresh easy
//      handle each, as the pool does) and parsed by bare cJSON; the two
//      sides take turns in R rounds of N/R requests after a warm-up round
//      each, and the ratio is the median of the rounds' ratios;
//  (b) RequestBase::UrlEncodeW over 1 MiB of mixed text against
//      curl_easy_escape over its UTF-8 bytes.
// The last line prints both ratios (target: at least 0.9 and 1).
//
//   rest_bench [--requests 2000] [--threads 4] [--rounds 10]
#include <cJSON.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CAppSettings.h"
#include "CExcitationDataManager.h"
#include "CLoopbackHttpServer.h"
#include "CTempFolder.h"
#include "CWebRequest.h"
#include "EnvConfig.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kAnswer[] =
    "{\"code\":0,\"data\":{\"id\":5,\"name\":\"star\",\"price\":2.5,\"status\":1,\"picUrl\":\"http://x/"
    "p.png\","
    "\"gifUrl\":\"http://x/g.png\"},\"message\":\"ok\"}";

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts the answers that reached the rewards model. The waiting thread is
// woken once, when the count it waits for is reached: woken per answer, it
// would cost the client's side a thread switch per request that the bare
// side does not pay.
class CDoneCounter : public ExcitationDataObsever {
public:
    void NotifyUpdateGiftInfo(int, bool success) override {
        std::lock_guard<std::mutex> guard(m_lock);
        ++(success ? m_done : m_failed);
        if (m_done + m_failed == m_target) {
            m_changed.notify_all();
        }
    }
    bool Wait(int count) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_target = count;
        return m_changed.wait_for(guard, std::chrono::minutes(5), [&] { return m_done + m_failed >= count; });
    }
    int Failed() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_failed;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_done = 0;
    int m_failed = 0;
    int m_target = -1;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// One request as the pool makes it, its answer parsed as the handler reads it.
bool DirectRequest(const std::string& url, const std::string& body, const std::string& headerText) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    size_t start = 0;
    for (size_t pos = headerText.find("||");; pos = headerText.find("||", start)) {
        std::string line =
            headerText.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (line.size() > 1 && line.back() == ':') {
            line.back() = ';';
        }
        headers = curl_slist_append(headers, line.c_str());
        if (pos == std::string::npos) {
            break;
        }
        start = pos + 2;
    }
    std::string response;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    cJSON* root = cJSON_Parse(response.c_str());
    bool ok = result == CURLE_OK && root != nullptr &&
              cJSON_GetObjectItem(cJSON_GetObjectItem(root, "data"), "id") != nullptr;
    cJSON_Delete(root);
    return ok;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int ParseInt(const char* text, int fallback) {
    int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    int requests = 2000;
    int threads = 4;
    int rounds = 10;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (flag == "--requests") {
            requests = ParseInt(value, requests);
            ++i;
        } else if (flag == "--threads") {
            threads = ParseInt(value, threads);
            ++i;
        } else if (flag == "--rounds") {
            rounds = ParseInt(value, rounds);
            ++i;
        } else {
            printf("usage: %s [--requests N] [--threads T] [--rounds R]\n", argv[0]);
            return flag == "--help" ? 0 : 2;
        }
    }

    kestest::CTempFolder folder("kes-rest-bench");
    std::string root = folder.Path().string();
    setenv("HOME", root.c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);

    kestest::CLoopbackHttpServer server;
    server.Raw().Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kAnswer, "application/json");
    });
    server.Start();
    setenv("KES_ApiScheme", "http", 1);
    setenv("KES_ApiHostTest", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    // (a) requests through the client.
    SControlCenter* center = SControlCenter::Create(L"startType=mainstartup,identity=0,fileVersion=1.0.0.1,");
    CDataCenter* data = center->GetDataCenter();
    data->SetExtraValue(L"token-value");
    data->SetSecret(L"secret-value");
    CExcitationDataManager::Create();
    auto counter = std::make_shared<CDoneCounter>();
    CExcitationDataManager::GetInstance()->RegisterItemsDataObserver(counter);
    CWebRequest* web = center->GetWebRequest();
    std::string body = "giftId=5&" + RequestBase::MakeCommonQuery(data, 0);
    std::string header = web->BuildAuthHeader("Content-Type: application/x-www-form-urlencoded;");
    std::string url = server.Url("/services/api/student/gift/id");

    // The loopback server and the machine's load change from one second to
    // the next: the two sides take turns by rounds, after a warm-up round of
    // each, and each pair of rounds gives one ratio.
    int posted = 0;
    auto clientRound = [&](int count) {
        Clock::time_point begin = Clock::now();
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; ++t) {
            posters.emplace_back([&, t] {
                for (int i = t; i < count; i += threads) {
                    web->Request_GiftById(5, 0, data);
                }
            });
        }
        for (std::thread& poster : posters) {
            poster.join();
        }
        posted += count;
        bool done = counter->Wait(posted);
        return done ? count / Seconds(begin) : 0.0;
    };
    int directFailed = 0;
    auto directRound = [&](int count) {
        Clock::time_point begin = Clock::now();
        for (int i = 0; i < count; ++i) {
            directFailed += DirectRequest(url, body, header) ? 0 : 1;
        }
        return count / Seconds(begin);
    };
    int perRound = std::max(1, requests / rounds);
    clientRound(perRound);
    directRound(perRound);
    directFailed = 0;
    int warmFailed = counter->Failed();
    std::vector<double> clientRates, directRates, pairRatios;
    bool complete = true;
    for (int r = 0; r < rounds; ++r) {
        double client = clientRound(perRound);
        double direct = directRound(perRound);
        complete = complete && client > 0;
        clientRates.push_back(client);
        directRates.push_back(direct);
        pairRatios.push_back(client / direct);
    }
    double clientRate = Median(clientRates);
    double directRate = Median(directRates);
    double pairRatio = Median(pairRatios);
    int clientFailed = counter->Failed() - warmFailed;
    SControlCenter::Destroy();

    // (b) the URL encoder over 1 MiB of mixed text.
    std::wstring text;
    const std::wstring piece = L"Lesson 7: loops & arrays = fun (100%) é漢😀 a-b_c.d~e/f?g+h\t";
    while (text.size() < 1024 * 1024) {
        text += piece;
    }
    const int encodeRounds = 20;
    size_t sink = 0;
    Clock::time_point start = Clock::now();
    for (int r = 0; r < encodeRounds; ++r) {
        sink += RequestBase::UrlEncodeW(text.c_str()).size();
    }
    double ours = Seconds(start);
    std::string utf8 = UnicodeToUtf8(text);
    CURL* curl = curl_easy_init();
    start = Clock::now();
    for (int r = 0; r < encodeRounds; ++r) {
        char* escaped = curl_easy_escape(curl, utf8.data(), static_cast<int>(utf8.size()));
        sink += std::strlen(escaped);
        curl_free(escaped);
    }
    double theirs = Seconds(start);
    curl_easy_cleanup(curl);
    curl_global_cleanup();

    printf(
        "requests: %d rounds of %d, taking turns, from %d threads  client median %.0f req/s (%d failed%s)  "
        "libcurl+cJSON median %.0f req/s (%d failed)  ratio of medians %.2f\n",
        rounds, perRound, threads, clientRate, clientFailed, complete ? "" : ", incomplete", directRate,
        directFailed, clientRate / directRate);
    printf("UrlEncodeW over %zu characters x%d: %.1f ms  curl_easy_escape over %zu bytes: %.1f ms  (%zu)\n",
           text.size(), encodeRounds, ours * 1000, utf8.size(), theirs * 1000, sink);
    printf(
        "ratios: requests client/libcurl %.2f (median of the pairs; target >= 0.9: %s)  encoding curl/ours "
        "%.2f (target >= 1: %s)\n",
        pairRatio, pairRatio >= 0.9 ? "MET" : "MISSED", theirs / ours,
        theirs / ours >= 1.0 ? "MET" : "MISSED");
    return 0;
}
