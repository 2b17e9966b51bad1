// One queued request, owned by the upload pool's task list.
#pragma once

#include <memory>
#include <string>

#include "IUploadNotify.h"
#include "TransferTask.h"

namespace NSNET {

struct UploadTask : TransferTask {
    IUploadNotify* notify = nullptr;  // not owned
    std::string url;
    uint16_t port = 0;
    std::string path;
    std::string headerText;
    int bodyLength = 0;
    // bodyLength + 1 bytes ending in a zero byte; none when bodyLength < 1.
    std::unique_ptr<char[]> body;
    intptr_t extra = 0;
    bool isPost = false;
};

}  // namespace NSNET
