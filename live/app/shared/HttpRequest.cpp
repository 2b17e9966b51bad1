#include "HttpRequest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <mutex>
#include <vector>

#include <curl/curl.h>

#include "CFileReplacer.h"
#include "KesClock.h"
#include "StringHelper.h"

namespace {

const uint64_t kConnectTimeoutMs = 30000;
// As a file opened by fopen: readable by others unless the umask says not.
const mode_t kDownloadFileMode = 0666;

// libcurl's process-wide set-up is not thread-safe and must run once before
// the first request of the process, whichever thread makes it.
void EnsureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// Frees whatever one request built, on every path out of it.
struct CurlRequestScope {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* form = nullptr;

    ~CurlRequestScope() {
        if (handle != nullptr) {
            curl_easy_cleanup(handle);
        }
        if (headers != nullptr) {
            curl_slist_free_all(headers);
        }
        if (form != nullptr) {
            curl_mime_free(form);
        }
    }
};

// "name:" with nothing after it would make libcurl drop the header; "name;"
// is how libcurl sends a header with an empty value (an unrefreshed session's
// "token:" line).
std::string HeaderLine(const std::string& piece) {
    if (piece.size() > 1 && piece.back() == ':' && piece.find(':') == piece.size() - 1) {
        return piece.substr(0, piece.size() - 1) + ";";
    }
    return piece;
}

curl_slist* SplitHeaderText(const std::string& text) {
    curl_slist* list = nullptr;
    std::string rest = text;
    for (size_t pos = rest.find("||"); pos != std::string::npos; pos = rest.find("||")) {
        list = curl_slist_append(list, HeaderLine(rest.substr(0, pos)).c_str());
        rest = rest.substr(pos + 2);
    }
    return curl_slist_append(list, HeaderLine(rest).c_str());
}

// The stall bound in libcurl's whole seconds, at the clock's pace (at least one).
long StallSeconds() {
    auto real = std::chrono::duration_cast<std::chrono::milliseconds>(KesClock::ToReal(kHttpStallMs)).count();
    return std::max<long>(1, static_cast<long>((real + 999) / 1000));
}

void LimitStall(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, StallSeconds());
}

long ConnectTimeoutMs() {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(KesClock::ToReal(kConnectTimeoutMs)).count());
}

std::mutex g_caBundleLock;
std::string g_caBundle;

// The options every GET/POST/download shares. Certificate and host checks
// keep libcurl's defaults (on) for every https URL.
void SetCommonOptions(CURL* handle, const std::string& url) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // A server that redirects without end would hold the calling worker for
    // ever.
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kHttpMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs());
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    // Requests run on many threads at once: no signals for time-outs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    {
        std::lock_guard<std::mutex> guard(g_caBundleLock);
        if (!g_caBundle.empty()) {
            // libcurl copies the text.
            curl_easy_setopt(handle, CURLOPT_CAINFO, g_caBundle.c_str());
        }
    }
    LimitStall(handle);
}

// Answers kept in memory stop at kHttpMaxAnswerBytes: anything short of the
// chunk makes libcurl end the transfer with its write error.
size_t AppendToString(char* data, size_t size, size_t count, void* user) {
    std::string* answer = static_cast<std::string*>(user);
    size_t bytes = size * count;
    if (bytes > kHttpMaxAnswerBytes - answer->size()) {
        return 0;
    }
    answer->append(data, bytes);
    return bytes;
}

// Also refuses, before its body, an answer that announces a larger size.
void LimitAnswer(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpMaxAnswerBytes));
}

// A download's file and how far it may grow.
struct FileSink {
    int fd = -1;
    int64_t written = 0;
    int64_t maxBytes = 0;
    bool over = false;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    FileSink* sink = static_cast<FileSink*>(user);
    size_t bytes = size * count;
    if (bytes == 0) {
        return 0;
    }
    if (static_cast<int64_t>(bytes) > sink->maxBytes - sink->written) {
        sink->over = true;
        return 0;
    }
    size_t written = 0;
    while (written < bytes) {
        ssize_t n = write(sink->fd, data + written, bytes - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    sink->written += static_cast<int64_t>(written);
    // Anything short makes libcurl end the transfer with its write error.
    return written < bytes ? 0 : bytes;
}

int AbortStep(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const CurlAbortCheck* abort = static_cast<const CurlAbortCheck*>(user);
    return (*abort)() ? 1 : 0;
}

bool TextRequest(const std::string& url, const std::string* body, std::string& response,
                 const std::string& headerText, const CurlAbortCheck& abort) {
    EnsureCurlGlobalInit();
    CurlRequestScope scope;
    scope.handle = curl_easy_init();
    if (scope.handle == nullptr) {
        return false;
    }
    scope.headers = SplitHeaderText(headerText);
    std::string received;
    SetCommonOptions(scope.handle, url);
    curl_easy_setopt(scope.handle, CURLOPT_HTTPHEADER, scope.headers);
    if (body != nullptr) {
        curl_easy_setopt(scope.handle, CURLOPT_POST, 1L);
        // Sent up to its first zero byte, as a C text.
        curl_easy_setopt(scope.handle, CURLOPT_POSTFIELDS, body->c_str());
    } else {
        curl_easy_setopt(scope.handle, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(scope.handle, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(scope.handle, CURLOPT_WRITEDATA, &received);
    LimitAnswer(scope.handle);
    if (abort) {
        curl_easy_setopt(scope.handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(scope.handle, CURLOPT_XFERINFOFUNCTION, AbortStep);
        curl_easy_setopt(scope.handle, CURLOPT_XFERINFODATA, &abort);
    }
    if (curl_easy_perform(scope.handle) != CURLE_OK) {
        return false;
    }
    response.swap(received);
    return true;
}

// What the download's progress step needs while the transfer runs.
struct ProgressBinding {
    CURL* handle;
    CurlProgressCallback callback;
    void* userData;
    const std::atomic<bool>* cancel;
};

int ProgressStep(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    const ProgressBinding* binding = static_cast<const ProgressBinding*>(user);
    if (binding->cancel != nullptr && binding->cancel->load()) {
        return 1;
    }
    if (binding->callback == nullptr || downloadTotal <= 0) {
        return 0;
    }
    curl_off_t speed = 0;
    curl_easy_getinfo(binding->handle, CURLINFO_SPEED_DOWNLOAD_T, &speed);
    std::string speedText = FormatTransferSpeed(static_cast<double>(speed));
    return binding->callback(static_cast<int64_t>(downloadTotal), static_cast<int64_t>(downloadNow),
                             speedText.c_str(), binding->userData);
}

int DownloadToFile(const std::string& url, const std::wstring& filePath, const std::string* headerLine,
                   long* responseCode, void* userData, CurlProgressCallback progress,
                   const std::atomic<bool>* cancel, int64_t maxBytes,
                   CurlDownloadControl* control = nullptr) {
    EnsureCurlGlobalInit();
    CurlRequestScope scope;
    // The body goes into a new file beside the target that follows no link,
    // renamed over the target when the transfer ends: a link planted at the
    // target's name (a folder others can write) is replaced, never written
    // through, and nobody sees a file half written under the target's name.
    // A download lost in a crash is fetched again: it is not synced.
    CFileReplacer replacer;
    errno = 0;
    if (!replacer.Open(filePath, kDownloadFileMode, CFileReplacer::NO_SYNC)) {
        return errno != 0 ? errno : EIO;
    }
    scope.handle = curl_easy_init();
    if (scope.handle == nullptr) {
        return 2;
    }
    SetCommonOptions(scope.handle, url);
    curl_easy_setopt(scope.handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(scope.handle, CURLOPT_FAILONERROR, 1L);
    if (control != nullptr && control->webOnly) {
        curl_easy_setopt(scope.handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(scope.handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    if (headerLine != nullptr) {
        scope.headers = curl_slist_append(nullptr, headerLine->c_str());
        curl_easy_setopt(scope.handle, CURLOPT_HTTPHEADER, scope.headers);
    }
    FileSink sink;
    sink.fd = replacer.Fd();
    sink.maxBytes = maxBytes;
    curl_easy_setopt(scope.handle, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(scope.handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(scope.handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    ProgressBinding binding{scope.handle, progress, userData, cancel};
    if (progress != nullptr || cancel != nullptr) {
        curl_easy_setopt(scope.handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(scope.handle, CURLOPT_XFERINFOFUNCTION, ProgressStep);
        curl_easy_setopt(scope.handle, CURLOPT_XFERINFODATA, &binding);
    }
    CURLcode result = curl_easy_perform(scope.handle);
    if (result == CURLE_OK && responseCode != nullptr) {
        long code = 0;
        curl_easy_getinfo(scope.handle, CURLINFO_RESPONSE_CODE, &code);
        *responseCode = code;
    }
    if (result == CURLE_OK && control != nullptr) {
        char* effective = nullptr;
        curl_easy_getinfo(scope.handle, CURLINFO_EFFECTIVE_URL, &effective);
        control->effectiveUrl = effective != nullptr ? effective : "";
        char* scheme = nullptr;
        curl_easy_getinfo(scope.handle, CURLINFO_SCHEME, &scheme);
        long verify = -1;
        curl_easy_getinfo(scope.handle, CURLINFO_SSL_VERIFYRESULT, &verify);
        // Peer and host checks are never switched off, so a completed https
        // transfer whose chain verified came from the named host.
        control->verifiedTls = scheme != nullptr && strcasecmp(scheme, "https") == 0 && verify == 0;
    }
    if (sink.over || result == CURLE_FILESIZE_EXCEEDED) {
        // Nothing of a body past its bound is worth keeping, nor an older file
        // under its name.
        replacer.Discard();
        unlink(replacer.TargetPath().c_str());
        return CURLE_FILESIZE_EXCEEDED;
    }
    // Whatever the transfer left (a whole body, an empty file after an HTTP
    // error or a 304, the part of a broken transfer) takes the target's name,
    // as a file opened there for writing would have.
    if (!replacer.Commit()) {
        return result != CURLE_OK ? static_cast<int>(result) : (errno != 0 ? errno : EIO);
    }
    return static_cast<int>(result);
}

// The upload's response buffer: starts at 1024 zero bytes and, when a chunk
// does not fit, is replaced by one of twice the bytes needed.
struct GrowingBuffer {
    std::vector<char> bytes = std::vector<char>(1024, 0);
    size_t received = 0;
};

size_t AppendToBuffer(char* data, size_t size, size_t count, void* user) {
    GrowingBuffer* buffer = static_cast<GrowingBuffer*>(user);
    size_t bytes = size * count;
    if (bytes > kHttpMaxAnswerBytes - buffer->received) {
        return 0;
    }
    if (buffer->received + bytes > buffer->bytes.size()) {
        std::vector<char> larger(2 * (buffer->received + bytes), 0);
        std::memcpy(larger.data(), buffer->bytes.data(), buffer->received);
        buffer->bytes.swap(larger);
    }
    if (bytes > 0) {
        std::memcpy(buffer->bytes.data() + buffer->received, data, bytes);
    }
    buffer->received += bytes;
    return bytes;
}

}  // namespace

void SetCaBundleForTesting(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_caBundleLock);
    g_caBundle = path;
}

std::string FormatTransferSpeed(double bytesPerSecond) {
    double value = bytesPerSecond;
    const char* unit = "B";
    if (bytesPerSecond > 1073741824.0) {
        value = bytesPerSecond / 1024 / 1024 / 1024;
        unit = "G";
    } else if (bytesPerSecond > 1048576.0) {
        value = bytesPerSecond / 1024 / 1024;
        unit = "M";
    } else if (bytesPerSecond > 1024.0) {
        value = bytesPerSecond / 1024;
        unit = "K";
    }
    char text[64];
    snprintf(text, sizeof(text), "%.2f%s", value, unit);
    return text;
}

bool CurlPost(const std::string& url, const std::string& body, std::string& response,
              const std::string& headerText, const CurlAbortCheck& abort) {
    return TextRequest(url, &body, response, headerText, abort);
}

bool CurlGet(const std::string& url, std::string& response, const std::string& headerText,
             const CurlAbortCheck& abort) {
    return TextRequest(url, nullptr, response, headerText, abort);
}

int CurlDownloadFile(const std::string& url, const std::wstring& filePath, void* userData,
                     CurlProgressCallback progress, int64_t maxBytes) {
    return DownloadToFile(url, filePath, nullptr, nullptr, userData, progress, nullptr, maxBytes);
}

int CurlDownloadFileWithHeader(const std::string& url, const std::wstring& filePath,
                               const std::string& headerLine, long& responseCode, void* userData,
                               CurlProgressCallback progress, int64_t maxBytes) {
    return DownloadToFile(url, filePath, &headerLine, &responseCode, userData, progress, nullptr, maxBytes);
}

int CurlDownloadFileCancellable(const std::string& url, const std::wstring& filePath,
                                const std::string& headerLine, long* responseCode,
                                const std::atomic<bool>* cancel, int64_t maxBytes) {
    if (headerLine.empty()) {
        return DownloadToFile(url, filePath, nullptr, nullptr, nullptr, nullptr, cancel, maxBytes);
    }
    return DownloadToFile(url, filePath, &headerLine, responseCode, nullptr, nullptr, cancel, maxBytes);
}

int CurlDownloadFileEx(const std::string& url, const std::wstring& filePath, void* userData,
                       CurlProgressCallback progress, CurlDownloadControl& control, int64_t maxBytes) {
    control.effectiveUrl.clear();
    control.verifiedTls = false;
    return DownloadToFile(url, filePath, nullptr, nullptr, userData, progress, control.cancel, maxBytes,
                          &control);
}

int CurlUploadFile(const std::string& url, const std::string& filePath, std::string& response, int planId) {
    EnsureCurlGlobalInit();
    CurlRequestScope scope;
    scope.handle = curl_easy_init();
    if (scope.handle == nullptr) {
        return 2;
    }
    GrowingBuffer buffer;
    scope.form = curl_mime_init(scope.handle);
    curl_mimepart* part = curl_mime_addpart(scope.form);
    curl_mime_name(part, "fileData");
    // libcurl reads the file while sending and names the part after it.
    curl_mime_filedata(part, filePath.c_str());
    if (planId > 0) {
        std::string planText = std::to_string(planId);
        part = curl_mime_addpart(scope.form);
        curl_mime_name(part, "planId");
        curl_mime_data(part, planText.c_str(), CURL_ZERO_TERMINATED);
    }
    curl_easy_setopt(scope.handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(scope.handle, CURLOPT_MIMEPOST, scope.form);
    curl_easy_setopt(scope.handle, CURLOPT_NOSIGNAL, 1L);
    LimitStall(scope.handle);
    curl_easy_setopt(scope.handle, CURLOPT_WRITEFUNCTION, AppendToBuffer);
    curl_easy_setopt(scope.handle, CURLOPT_WRITEDATA, &buffer);
    LimitAnswer(scope.handle);
    CURLcode result = curl_easy_perform(scope.handle);
    if (result == CURLE_OK) {
        response.assign(buffer.bytes.data(), buffer.received);
    }
    return static_cast<int>(result);
}
