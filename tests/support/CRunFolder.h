// The folders of one run of a program under test, as if on a machine of its
// own: its log folder, home, temporary files, registry file and per-user
// runtime folder (named objects such as the one-instance mutex), removed with
// everything in them afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "CTempFolder.h"

namespace kestest {

// Makes "logs", "home", "tmp" and "run" (private to the user) in `folder`;
// the environment entries that point a program at them, with its log copied
// to standard error (KES_LOG_STDERR) and the C language.
std::vector<std::string> RunEnvironment(const std::filesystem::path& folder);

// Puts `file` into `folder` under `name`: a hard link where the file system
// allows one (the programs are large), a copy otherwise. False when neither
// worked.
bool PlaceFile(const std::filesystem::path& file, const std::filesystem::path& folder,
               const std::string& name);

class CRunFolder : public CTempFolder {
public:
    explicit CRunFolder(const std::string& stem = "kes-run");

    // The run's environment (see RunEnvironment).
    const std::vector<std::string>& Env() const { return m_env; }
    // `file` placed in the folder under `name`; its path, "" when it could
    // not be placed.
    std::string Place(const std::string& file, const std::string& name) const;

private:
    std::vector<std::string> m_env;
};

}  // namespace kestest
