// What the upload pool tells the owner of a queued request, on the pool's
// worker thread: status 1 at the start of every attempt, one status 2 with
// the whole response body after a successful attempt, then one final status
// 3 (done) or 4 (failed after the last attempt). A request dropped at
// shut-down gets OnUploadDiscard instead.
#pragma once

#include <cstdint>

namespace NSNET {

class IUploadNotify {
public:
    // status: a TransferStatus. url and path are the task's texts, valid
    // during the call. For status 2, data holds dataLength bytes followed by
    // a zero byte, released by the pool when the call returns. reserved is
    // always 0. extra is the value given at submission (0 for status 2). The
    // result is ignored.
    virtual int OnUploadNotify(int status, const char* url, const char* path, const char* data,
                               int64_t dataLength, int reserved, intptr_t user1, intptr_t user2,
                               intptr_t extra) = 0;
    // The request was dropped because the pool shut down before it finished.
    virtual int OnUploadDiscard(const char* url, const char* path, intptr_t user1, intptr_t user2) = 0;

    virtual ~IUploadNotify() = default;
};

}  // namespace NSNET
