// The loopback server of the pool tests, with per-path behaviour:
//   /file/<name>   200 "body:<name>"
//   /missing/<n>   404 "missing page"
//   /empty/<n>     200 with an empty body
//   /flaky/<n>     first request 500 (or an empty 200 for POST), then 200 "ok:<n>"
//   /gate/<n>      holds the answer until Gate() is opened, then "gated:<n>"
//   /meet/<n>      waits until a second /meet request is in flight, at most
//                  meetBound (long by default; short where none should come)
//   /conditional   304 when If-Modified-Since is sent, else 200 "fresh"
//   /echo/<n>      "<method>:<body>" (GET and POST)
// Every request is counted per path; Peak() is the most /meet requests
// seen in flight at once.
#pragma once

#include <algorithm>
#include <map>

#include "CLoopbackHttpServer.h"

namespace kestest {

class TransferTestServer {
public:
    explicit TransferTestServer(std::chrono::milliseconds meetBound = std::chrono::milliseconds(5000))
        : m_meetBound(meetBound) {
        httplib::Server& s = m_server.Raw();
        auto file = [this](const httplib::Request& req, httplib::Response& res) {
            CountRequest(req);
            res.set_content("body:" + req.matches[1].str(), "text/plain");
        };
        s.Get(R"(/file/(.*))", file);
        s.Post(R"(/file/(.*))", file);
        auto missing = [this](const httplib::Request& req, httplib::Response& res) {
            CountRequest(req);
            res.status = 404;
            res.set_content("missing page", "text/plain");
        };
        s.Get(R"(/missing/(.*))", missing);
        s.Post(R"(/missing/(.*))", missing);
        auto empty = [this](const httplib::Request& req, httplib::Response& res) {
            CountRequest(req);
            res.set_content("", "text/plain");
        };
        s.Get(R"(/empty/(.*))", empty);
        s.Post(R"(/empty/(.*))", empty);
        auto flaky = [this](const httplib::Request& req, httplib::Response& res) {
            if (CountRequest(req) == 1) {
                res.status = req.method == "POST" ? 200 : 500;
                res.set_content("", "text/plain");
                return;
            }
            res.set_content("ok:" + req.matches[1].str(), "text/plain");
        };
        s.Get(R"(/flaky/(.*))", flaky);
        s.Post(R"(/flaky/(.*))", flaky);
        auto gate = [this](const httplib::Request& req, httplib::Response& res) {
            CountRequest(req);
            m_gate.Wait();
            res.set_content("gated:" + req.matches[1].str(), "text/plain");
        };
        s.Get(R"(/gate/(.*))", gate);
        s.Post(R"(/gate/(.*))", gate);
        auto meet = [this](const httplib::Request& req, httplib::Response& res) {
            CountRequest(req);
            {
                std::unique_lock<std::mutex> lock(m_lock);
                ++m_inFlight;
                m_peak = std::max(m_peak, m_inFlight);
                m_cond.notify_all();
                m_cond.wait_for(lock, m_meetBound, [this] { return m_peak >= 2; });
            }
            res.set_content("met", "text/plain");
            std::lock_guard<std::mutex> guard(m_lock);
            --m_inFlight;
        };
        s.Get(R"(/meet/(.*))", meet);
        s.Post(R"(/meet/(.*))", meet);
        s.Get("/conditional", [this](const httplib::Request& req, httplib::Response& res) {
            CountRequest(req);
            if (req.has_header("If-Modified-Since")) {
                res.status = 304;
                return;
            }
            res.set_content("fresh", "text/plain");
        });
        auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            CountRequest(req);
            res.set_content(req.method + ":" + req.body, "text/plain");
        };
        s.Get(R"(/echo/(.*))", echo);
        s.Post(R"(/echo/(.*))", echo);
        m_server.Start();
    }

    ~TransferTestServer() {
        m_gate.Open();
        m_server.Stop();
    }

    std::string Url(const std::string& path) const { return m_server.Url(path); }
    std::string Host() const { return m_server.Host(); }
    std::wstring WUrl(const std::string& path) const {
        std::string url = Url(path);
        return std::wstring(url.begin(), url.end());
    }
    kestest::Gate& Hold() { return m_gate; }
    Counter& Requests() { return m_requests; }

    int Hits(const std::string& path) {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_hits[path];
    }
    int Peak() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_peak;
    }

private:
    int CountRequest(const httplib::Request& req) {
        int n;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            n = ++m_hits[req.path];
        }
        m_requests.Add();
        return n;
    }

    CLoopbackHttpServer m_server;
    kestest::Gate m_gate;
    Counter m_requests;
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::map<std::string, int> m_hits;
    int m_inFlight = 0;
    int m_peak = 0;
    std::chrono::milliseconds m_meetBound;
};

}  // namespace kestest
