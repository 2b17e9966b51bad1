// The download service: downloads queued URLs into files on worker threads
// and reports their course to the notify interface given with each one.
// Every operation may be called from any thread and returns 0.
#pragma once

#include <cstdint>

#include "IDownloadNotify.h"

namespace NSNET {

class IDownloader {
public:
    // A conditional download: `headerLine` is one request header line, e.g.
    // "If-Modified-Since: <date>"; a 304 answer reports TRANSFER_NOT_MODIFIED.
    // kind 8 runs on two workers of its own, every other kind on a third one.
    // maxRetries: further attempts after a failed one, negative for no limit.
    // A URL already in the queue (compared without case) is ignored.
    virtual int DownloadEx(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                           IDownloadNotify* notify, intptr_t user1, intptr_t user2, uint16_t kind,
                           int8_t maxRetries) = 0;
    // A plain download; as DownloadEx otherwise.
    virtual int Download(const wchar_t* url, const wchar_t* filePath, IDownloadNotify* notify, intptr_t user1,
                         intptr_t user2, uint16_t kind, int8_t maxRetries) = 0;
    // Drops every download that no worker has taken yet, without a word to
    // its notify.
    virtual int CancelAll() = 0;
    // Stops the running download of this URL (compared without case).
    virtual int Cancel(const wchar_t* url) = 0;

    virtual ~IDownloader() = default;
};

}  // namespace NSNET
