// What the download pool tells the owner of a queued download, on the pool's
// worker thread. Receivers hand results to the user-interface thread
// themselves and may queue new downloads from inside a call.
#pragma once

#include <cstdint>

namespace NSNET {

class IDownloadNotify {
public:
    // status: a TransferStatus. url and filePath are the task's texts, valid
    // during the call. This pool passes no data (null, 0) and percent 0.
    // user1 and user2 come back exactly as given. The result is ignored.
    virtual int OnDownloadNotify(int status, const wchar_t* url, const wchar_t* filePath, const char* data,
                                 int64_t dataLength, int percent, intptr_t user1, intptr_t user2) = 0;
    // The download was dropped because the pool shut down before it finished.
    virtual int OnDownloadDiscard(const wchar_t* url, const wchar_t* filePath, intptr_t user1,
                                  intptr_t user2) = 0;
    // How large this receiver's downloads may grow, asked when one is
    // queued; 0 leaves the pool's own bound. Past it a download fails.
    virtual int64_t MaxDownloadBytes() const { return 0; }

    virtual ~IDownloadNotify() = default;
};

}  // namespace NSNET
