// Runs the built KestrinLive as a real process for the process-level tests:
// each run gets folders of its own (logs, home, temporary files, registry,
// runtime folder) and its log lines are read from its standard error
// (KES_LOG_STDERR=1).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CChildProcess.h"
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

}  // namespace LiveTest
