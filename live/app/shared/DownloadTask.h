// One queued download, owned by the download pool's task list.
#pragma once

#include <string>

#include "IDownloadNotify.h"
#include "TransferTask.h"

namespace NSNET {

struct DownloadTask : TransferTask {
    IDownloadNotify* notify = nullptr;  // not owned
    std::wstring url;
    std::wstring filePath;
    std::string headerLine;  // empty for a plain download
    int64_t maxBytes = 0;    // the notify's bound; 0 for the pool's own
};

}  // namespace NSNET
