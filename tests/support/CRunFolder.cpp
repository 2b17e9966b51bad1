#include "CRunFolder.h"

#include <sys/stat.h>

namespace kestest {

namespace fs = std::filesystem;

std::vector<std::string> RunEnvironment(const fs::path& folder) {
    for (const char* sub : {"logs", "home", "tmp", "run"}) {
        fs::create_directories(folder / sub);
    }
    // The runtime folder is refused unless only its owner may enter it.
    chmod((folder / "run").c_str(), 0700);
    return {
        "KES_LOG_STDERR=1",
        "KES_LOG_DIR=" + (folder / "logs").string(),
        "HOME=" + (folder / "home").string(),
        "TMPDIR=" + (folder / "tmp").string(),
        "KES_REGISTRY_FILE=" + (folder / "registry.json").string(),
        "KES_RUNTIME_DIR=" + (folder / "run").string(),
        "LANG=C.UTF-8",
    };
}

bool PlaceFile(const fs::path& file, const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::remove(folder / name, ec);
    ec.clear();
    fs::create_hard_link(file, folder / name, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(file, folder / name, fs::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

CRunFolder::CRunFolder(const std::string& stem) : CTempFolder(stem), m_env(RunEnvironment(Path())) {}

std::string CRunFolder::Place(const std::string& file, const std::string& name) const {
    return PlaceFile(file, Path(), name) ? (Path() / name).string() : std::string();
}

}  // namespace kestest
