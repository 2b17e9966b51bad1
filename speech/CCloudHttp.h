// One HTTP POST to a cloud recognition service over libcurl: the transport
// that the speech and face providers share. TLS verification stays at
// libcurl's defaults (on), only http and https URLs are followed, replies are
// capped in size, and the transfer and connect time-outs run on the
// process clock (KesClock) so that they can be shortened in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCloudHttp {
public:
    // Results of Post besides libcurl's own codes (CURLcode, 0 on success).
    enum { kNoHandle = -1, kBadHeader = -2 };

    // A reply larger than this ends the transfer with an error.
    static const size_t kMaxReplyBytes = 4u * 1024u * 1024u;
    // The services' transfer and connect time-outs, in clock milliseconds.
    static const uint64_t kTimeoutMs = 30000;

    // Sends `body` with the given header lines ("Name:value"); appends the
    // reply body to *reply. A header line holding a line break is refused
    // (kBadHeader) so that no configured value can add headers of its own.
    static int Post(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                    std::string* reply);

    // libcurl's text for a result of Post.
    static std::string ErrorText(int code);

    // Percent-encodes a query value.
    static std::string Escape(const std::string& value);
};
