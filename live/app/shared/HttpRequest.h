// One HTTP request per call through libcurl's easy interface, synchronously
// on the calling thread. Each call owns its easy handle, header list, form
// and buffers, so any number of threads may call these at once. None of them
// shows or logs anything: they report through their results only.
//
// Header text: request header lines joined by "||", e.g.
// "Content-Type: application/json;||token:abc||os:1". Each piece becomes one
// header line, in order; the piece after the last "||" is the last line even
// when it is empty (libcurl sends nothing for an empty line).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Progress of a file download: bytes expected, bytes received so far, the
// average download speed as text ("%.2f" plus "G", "M", "K" or "B") and the
// caller's user data. Called only while the size of the body is known. A
// non-zero result aborts the download (CURLE_ABORTED_BY_CALLBACK).
typedef int (*CurlProgressCallback)(int64_t total, int64_t now, const char* speed, void* userData);

// Every request follows at most this many redirects; one more fails it.
const long kHttpMaxRedirects = 10;
// The largest answer body that CurlPost, CurlGet and CurlUploadFile keep in
// memory: far above any real answer of the services. A longer body (or an
// endless one) fails the request as soon as it passes this.
const size_t kHttpMaxAnswerBytes = 16u * 1024u * 1024u;
// A transfer that moves less than a byte a second for this long fails
// (CURLE_OPERATION_TIMEDOUT): a peer that stalls or trickles would otherwise
// hold its thread, and whoever waits for that thread, for ever. A transfer
// that moves keeps going, however long it takes.
const uint64_t kHttpStallMs = 30000;
// What a download into a file may grow to, unless its caller bounds it
// tighter: far above any package the clients fetch. Past it the download
// fails with CURLE_FILESIZE_EXCEEDED and its file is removed.
const int64_t kHttpMaxDownloadBytes = 2048ll * 1024 * 1024;
// The bound of the reward pictures and animations: far above any real one.
const int64_t kHttpMaxPictureBytes = 16ll * 1024 * 1024;

// Asked about once a second while a text request runs: true stops it.
typedef std::function<bool()> CurlAbortCheck;

// POST of `body` (up to its first zero byte). True when libcurl completed the
// transfer, whatever the HTTP status: an error page's body is returned as the
// response. The response is assigned only on success. `abort`, when given,
// can stop the request while it runs (it then fails).
bool CurlPost(const std::string& url, const std::string& body, std::string& response,
              const std::string& headerText, const CurlAbortCheck& abort = nullptr);

// GET; results as CurlPost.
bool CurlGet(const std::string& url, std::string& response, const std::string& headerText,
             const CurlAbortCheck& abort = nullptr);

// GET of `url` (UTF-8) into `filePath` (absolute). The body is written into
// a new file beside it that follows no link (CFileReplacer), which replaces
// `filePath` by a rename when the transfer ends: a link at that name is
// replaced, never written through. Returns 0 on success, the errno of the
// failed open when the new file cannot be made (EINVAL for a relative path,
// EISDIR for a folder; nothing is sent then), 2 when no easy handle can be
// created, otherwise libcurl's result code (CURLE_HTTP_RETURNED_ERROR for
// status 400 and above). The file keeps whatever was written, except past
// `maxBytes`: a body announced or grown larger fails with
// CURLE_FILESIZE_EXCEEDED and its file is removed.
int CurlDownloadFile(const std::string& url, const std::wstring& filePath, void* userData,
                     CurlProgressCallback progress, int64_t maxBytes = kHttpMaxDownloadBytes);

// As CurlDownloadFile with one request header line (e.g. "If-Modified-Since:
// ..."); on success the HTTP status of the final response (304 included) is
// stored in `responseCode`.
int CurlDownloadFileWithHeader(const std::string& url, const std::wstring& filePath,
                               const std::string& headerLine, long& responseCode, void* userData,
                               CurlProgressCallback progress, int64_t maxBytes = kHttpMaxDownloadBytes);

// The file download of the transfer pools: as CurlDownloadFileWithHeader (an
// empty header line means a plain download, and no status is read then),
// without progress callback, but aborted with CURLE_ABORTED_BY_CALLBACK as
// soon as `cancel` becomes true, so that a pool can stop a running transfer.
int CurlDownloadFileCancellable(const std::string& url, const std::wstring& filePath,
                                const std::string& headerLine, long* responseCode,
                                const std::atomic<bool>* cancel, int64_t maxBytes = kHttpMaxDownloadBytes);

// What a caller of CurlDownloadFileEx asks beyond CurlDownloadFile, and what
// it learns of the transfer.
struct CurlDownloadControl {
    // Checked on every progress step, whether or not the size is known yet:
    // true aborts the download (CURLE_ABORTED_BY_CALLBACK).
    const std::atomic<bool>* cancel = nullptr;
    // Only http and https, for the address given and every redirect.
    bool webOnly = false;
    // Filled when the transfer completed: the address the body came from
    // after redirects, and whether that was https with the certificate and
    // host verified.
    std::string effectiveUrl;
    bool verifiedTls = false;
};

// As CurlDownloadFile, with the control above.
int CurlDownloadFileEx(const std::string& url, const std::wstring& filePath, void* userData,
                       CurlProgressCallback progress, CurlDownloadControl& control,
                       int64_t maxBytes = kHttpMaxDownloadBytes);

// Multipart POST of one file: a part "fileData" with the file's content and
// name and, when planId > 0, a part "planId" with the number in decimal.
// Returns 2 when no easy handle can be created, otherwise libcurl's result;
// the response is assigned only on success.
int CurlUploadFile(const std::string& url, const std::string& filePath, std::string& response, int planId);

// Tests: the one file of certificates that https requests trust instead of
// the system's ("" restores the system's), so that a loopback TLS server
// can be verified as a real one is.
void SetCaBundleForTesting(const std::string& path);

// The speed text given to progress callbacks, from bytes per second.
std::string FormatTransferSpeed(double bytesPerSecond);
