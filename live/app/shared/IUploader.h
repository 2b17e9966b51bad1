// The upload service: sends queued HTTP requests (a POST with a text body or
// a GET) on worker threads and reports each response to the notify
// interface given with it. Every operation may be called from any thread and
// returns 0 (Upload: 1 for a request dropped as a duplicate).
#pragma once

#include <cstdint>

#include "IUploadNotify.h"

namespace NSNET {

class IUploader {
public:
    // Queues one request to `url` followed by `path` (the port is kept with
    // the request but does not change the URL). headerText: header lines
    // joined by "||". The body is copied, so the caller may release it at
    // once; a GET does not send it. kind 8 runs one at a time on a worker of
    // its own, in order of submission; every other kind on two other
    // workers. maxRetries: further attempts after a failed one, negative for
    // no limit. Unless allowDuplicates is set, a request whose url and path
    // (compared without case) are already listed is ignored: its notify never
    // hears of it, and 1 tells the caller so that it can free what it gave.
    virtual int Upload(const char* url, IUploadNotify* notify, uint16_t port, const char* path,
                       const char* headerText, const char* body, int bodyLength, intptr_t user1,
                       intptr_t user2, uint16_t kind, int8_t maxRetries, intptr_t extra,
                       uint8_t allowDuplicates, uint8_t isPost) = 0;
    // Drops every request that no worker has taken yet, without a word to
    // its notify.
    virtual int CancelAll() = 0;

    virtual ~IUploader() = default;
};

}  // namespace NSNET
