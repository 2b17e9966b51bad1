// Per-worker record of the download pool.
#pragma once

#include <atomic>
#include <string>

namespace NSNET {

struct DownloadWorker {
    // Set by Cancel and by shut-down; a running transfer stops when it is set.
    std::atomic<bool> cancel{false};
    // The URL being downloaded, empty when idle (guarded by the pool's lock).
    std::wstring currentUrl;
};

}  // namespace NSNET
