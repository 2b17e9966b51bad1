#include "CCloudHttp.h"

#include "CCurlGlobal.h"
#include "KesClock.h"

#include <curl/curl.h>

#include <chrono>

namespace {

size_t AppendReply(char* data, size_t size, size_t count, void* user) {
    std::string* reply = static_cast<std::string*>(user);
    size_t bytes = size * count;
    if (reply->size() + bytes > CCloudHttp::kMaxReplyBytes) {
        return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    reply->append(data, bytes);
    return bytes;
}

long RealTimeoutMs() {
    auto real =
        std::chrono::duration_cast<std::chrono::milliseconds>(KesClock::ToReal(CCloudHttp::kTimeoutMs));
    return real.count() < 1 ? 1L : static_cast<long>(real.count());
}

}  // namespace

int CCloudHttp::Post(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                     std::string* reply) {
    for (const std::string& line : headers) {
        if (line.find_first_of("\r\n") != std::string::npos || line.find('\0') != std::string::npos) {
            return kBadHeader;
        }
    }
    CCurlGlobal global;
    if (!global.Ok()) {
        return kNoHandle;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return kNoHandle;
    }
    struct curl_slist* list = nullptr;
    for (const std::string& line : headers) {
        struct curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr) {
            curl_slist_free_all(list);
            curl_easy_cleanup(curl);
            return CURLE_OUT_OF_MEMORY;
        }
        list = grown;
    }
    long timeoutMs = RealTimeoutMs();
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "POST");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply);
    CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return static_cast<int>(code);
}

std::string CCloudHttp::ErrorText(int code) {
    if (code == kNoHandle) {
        return "curl handle create error";
    }
    if (code == kBadHeader) {
        return "header value holds a line break";
    }
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

std::string CCloudHttp::Escape(const std::string& value) {
    std::string out;
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : value) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
