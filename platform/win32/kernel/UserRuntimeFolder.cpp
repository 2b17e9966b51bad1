// The per-user folder shared by the window bus and the named mutexes.
#include "UserRuntimeFolder.h"

#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Loglane.h"

namespace KesWin32 {

namespace {

bool IsUserPrivateFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

}  // namespace

bool MakeUserPrivateFolder(const std::string& path, const char* who) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        Loglane::ErrorLog("%s: cannot create the folder %s, errno %d", who, path.c_str(), errno);
        return false;
    }
    if (!IsUserPrivateFolder(path)) {
        Loglane::ErrorLog("%s: %s is not a folder of this user only", who, path.c_str());
        return false;
    }
    return true;
}

std::string GetUserRuntimeFolder() {
    std::string folder;
    const char* overridden = getenv("KES_RUNTIME_DIR");
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (overridden != nullptr && overridden[0] == '/') {
        folder = overridden;
    } else if (runtime != nullptr && runtime[0] == '/' && IsUserPrivateFolder(runtime)) {
        folder = std::string(runtime) + "/kestrin-win32";
    } else {
        folder = "/tmp/kestrin-win32-" + std::to_string(geteuid());
    }
    return MakeUserPrivateFolder(folder, "GetUserRuntimeFolder") ? folder : std::string();
}

}  // namespace KesWin32
