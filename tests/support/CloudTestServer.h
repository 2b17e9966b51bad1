// The recognition services' stand-in, for the recognition library's tests and
// the device check's: a loopback HTTP server that records every request and
// answers through a handler, the recorders of the two callback interfaces and
// a log waiter.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CLoopbackHttpServer.h"
#include "CTempFolder.h"
#include "IntelligencePlugin.h"
#include "Loglane.h"
#include "SpeechThreads.h"

namespace cloudtest {

// Bound of every wait in these tests (real time): a broken library fails the
// test instead of hanging it.
const std::chrono::seconds kWaitBound(20);

struct Request {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent
    httplib::Headers headers;
    httplib::Params params;
    std::string body;

    std::string Header(const char* name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    std::string Param(const char* name) const {
        auto it = params.find(name);
        return it == params.end() ? std::string() : it->second;
    }
};

class CCloudTestServer {
public:
    using Handler = std::function<void(const Request&, httplib::Response&)>;

    CCloudTestServer() {
        m_server.Raw().Post(".*",
                            [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
        m_server.Start();
    }
    ~CCloudTestServer() {
        Release();
        m_server.Stop();
    }

    std::string BaseUrl() const { return m_server.Host(); }
    int Port() const { return m_server.Port(); }

    // Answers requests to `path`; unknown paths get 404.
    void On(const std::string& path, Handler handler) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handlers.emplace_back(path, std::move(handler));
    }

    // Waits until `count` requests have arrived (or the wait bound).
    bool WaitForRequests(size_t count) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_cond.wait_for(guard, kWaitBound, [&] { return m_requests.size() >= count; });
    }

    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }

    // For a handler: holds the request until Release() (or the wait bound).
    void Stall() {
        std::unique_lock<std::mutex> guard(m_lock);
        m_cond.wait_for(guard, kWaitBound, [this] { return m_released; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_cond.notify_all();
    }

private:
    void Serve(const httplib::Request& req, httplib::Response& res) {
        Request request;
        request.method = req.method;
        request.path = req.path;
        request.target = req.target;
        request.headers = req.headers;
        request.params = req.params;
        request.body = req.body;
        Handler handler;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
            m_cond.notify_all();
            for (const auto& entry : m_handlers) {
                if (entry.first == req.path) {
                    handler = entry.second;
                }
            }
        }
        if (handler) {
            handler(request, res);
        } else {
            res.status = 404;
        }
    }

    kestest::CLoopbackHttpServer m_server;
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_released = false;
    std::vector<std::pair<std::string, Handler>> m_handlers;
    std::vector<Request> m_requests;
};

inline unsigned CurrentThreadId() {
    return speechtest::ThisThreadId();
}

struct FaceResult {
    int errorCode, faceCount, left, top, height, width;
    unsigned threadId;
    bool operator==(const FaceResult& o) const {
        return errorCode == o.errorCode && faceCount == o.faceCount && left == o.left && top == o.top &&
               height == o.height && width == o.width;
    }
};

inline std::ostream& operator<<(std::ostream& os, const FaceResult& r) {
    return os << "(" << r.errorCode << ", " << r.faceCount << ", " << r.left << ", " << r.top << ", "
              << r.height << ", " << r.width << ")";
}

inline FaceResult Face(int e, int n, int l = 0, int t = 0, int h = 0, int w = 0) {
    return FaceResult{e, n, l, t, h, w, 0};
}

class CFaceRecorder : public IFaceCallBack {
public:
    void OnFaceResult(int errorCode, int faceCount, int left, int top, int height, int width) override {
        m_results.Add(FaceResult{errorCode, faceCount, left, top, height, width, CurrentThreadId()});
    }
    bool WaitFor(size_t count) { return m_results.WaitCount(count); }
    std::vector<FaceResult> Results() { return m_results.Items(); }

private:
    speechtest::WaitList<FaceResult> m_results;
};

class CSpeechRecorder : public ISpeechCallBack {
public:
    void OnSpeechResult(bool success, const char* text) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_results.emplace_back(success, text != nullptr ? text : "<null>");
    }
    std::vector<std::pair<bool, std::string>> Results() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_results;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<bool, std::string>> m_results;
};

// Waits until a log line containing a text has been written.
class CLogWaiter {
public:
    CLogWaiter() {
        m_id = Loglane::AddSinkForTesting([this](Loglane::Level, const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
            m_cond.notify_all();
        });
    }
    ~CLogWaiter() { Loglane::RemoveSinkForTesting(m_id); }
    bool WaitFor(const std::string& text, size_t count = 1) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_cond.wait_for(guard, kWaitBound, [&] { return CountUnlocked(text) >= count; });
    }
    size_t Count(const std::string& text) {
        std::lock_guard<std::mutex> guard(m_lock);
        return CountUnlocked(text);
    }

private:
    size_t CountUnlocked(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : m_lines) {
            if (line.find(text) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }
    int m_id;
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::vector<std::string> m_lines;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace cloudtest
