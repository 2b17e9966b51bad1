// Runs the built KestrinLive as a real process for the process-level tests:
// each run gets folders of its own (logs, home, temporary files, registry,
// runtime folder) and its log lines are read from its standard error
// (KES_LOG_STDERR=1).
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CChildProcess.h"
#include "CLoopbackHttpServer.h"
#include "CProgramRun.h"
#include "CRunFolder.h"
#include "PrivateBus.h"

namespace LiveTest {

namespace fs = std::filesystem;

using kestest::CProgramRun;
using kestest::PlaceFile;
using kestest::UsePrivateBus;

class CRunFolder : public kestest::CRunFolder {
public:
    CRunFolder() : kestest::CRunFolder("kes-live") {}
};

// Starts `program` with the arguments (the command line of wWinMain is them
// joined by blanks) in the folders of `folder`, with its resources in
// `resDir`.
inline bool StartLive(CProgramRun& live, const std::string& program, const std::vector<std::string>& args,
                      const fs::path& folder, const std::string& resDir,
                      const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = kestest::RunEnvironment(folder);
    env.push_back("KES_RES_DIR=" + resDir);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    kestest::InheritEnv(env, {"KES_WIN32_BUS_DIR"});
    return live.Start(program, args, std::move(env));
}

// The lesson's REST service as far as a lesson's start reaches it: the live
// window's token refresh is held unanswered while the lesson runs, so that
// no failed refresh sets a close reason of its own; it is let go once the
// lesson closes (the program's transfer pool waits for it on the way out).
// The lesson's clock runs fast, so that the 30 s the window waits for the
// media engine on closing pass at once.
class CHeldService {
public:
    CHeldService() {
        m_server.Raw().Post("/api/user/encry", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
            res.status = 503;
        });
        m_server.Start();
    }
    ~CHeldService() {
        Release();
        m_server.Stop();
    }
    void Release() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }
    std::vector<std::string> Env() const {
        return {"KES_ApiScheme=http", "KES_ApiHostTest=127.0.0.1:" + std::to_string(m_server.Port()),
                "KES_CLOCK_SCALE=20"};
    }

private:
    kestest::CLoopbackHttpServer m_server;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_released = false;
};

}  // namespace LiveTest
