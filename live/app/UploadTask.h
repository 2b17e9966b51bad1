// One queued request, owned by the upload pool's task list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IUploadNotify.h"
#include "TransferStatus.h"

namespace NSNET {

struct UploadTask {
    int8_t maxRetries = 0;
    int8_t retryCount = 0;
    uint16_t kind = 0;
    int state = TASK_WAITING;
    intptr_t user1 = 0;
    intptr_t user2 = 0;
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
