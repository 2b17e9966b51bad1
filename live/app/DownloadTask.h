// One queued download, owned by the download pool's task list.
#pragma once

#include <cstdint>
#include <string>

#include "IDownloadNotify.h"
#include "TransferStatus.h"

namespace NSNET {

struct DownloadTask {
    int8_t maxRetries = 0;
    int8_t retryCount = 0;
    uint16_t kind = 0;
    int state = TASK_WAITING;
    intptr_t user1 = 0;
    intptr_t user2 = 0;
    IDownloadNotify* notify = nullptr;  // not owned
    std::wstring url;
    std::wstring filePath;
    std::string headerLine;  // empty for a plain download
};

}  // namespace NSNET
