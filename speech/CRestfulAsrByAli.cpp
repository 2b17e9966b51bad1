#include "CRestfulAsrByAli.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <json/json.h>

#include "CCloudHttp.h"
#include "Loglane.h"
#include "SpeechJson.h"
#include "Utf8ToUnicode.h"

namespace {

// Replies are logged up to this many bytes.
const int kAsrLoggedReplyBytes = 2048;

bool ReadWholeFile(FILE* file, std::string* bytes) {
    char buffer[64 * 1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes->append(buffer, n);
    }
    return std::ferror(file) == 0;
}

}  // namespace

std::string CRestfulAsrByAli::BuildRequestUrl(const std::string& url, const std::string& appKey) {
    return url + "?appkey=" + CCloudHttp::Escape(appKey) + "&format=" + "pcm" + "&sample_rate=" + "16000" +
           "&enable_punctuation_prediction=" + "true" + "&enable_inverse_text_normalization=" + "true";
}

void CRestfulAsrByAli::Process(const wchar_t* wavPath, const std::string& token, const std::string& appKey,
                               const std::string& url) {
    m_strResult.clear();
    std::string requestUrl = BuildRequestUrl(url, appKey);
    std::string reply;
    SendRequest(requestUrl.c_str(), token.c_str(), wavPath, &reply);
    Loglane::InfoLog("CRestfulAsrByAli::Process, reply(%zu):%.*s", reply.size(), kAsrLoggedReplyBytes,
                     reply.c_str());

    Json::Value root;
    if (reply.empty() || !SpeechJson::Parse(reply, &root)) {
        Loglane::InfoLog("Ali SpeechRelay fail");
        return;
    }
    if (root.isObject()) {
        const Json::Value& result = root["result"];
        if (result.isString()) {
            m_strResult = result.asString();
        } else if (result.isNumeric() || result.isBool()) {
            m_strResult = result.asString();
        }
    }
    Loglane::InfoLog("CRestfulAsrByAli::Process, result:%s", m_strResult.c_str());
}

int CRestfulAsrByAli::SendRequest(const char* url, const char* token, const wchar_t* wavPath,
                                  std::string* reply) {
    // libcurl's global set-up is done once for the library (CCloudHttp).
    return sendAsrRequest(url, token, wavPath, reply);
}

int CRestfulAsrByAli::sendAsrRequest(const char* url, const char* token, const wchar_t* wavPath,
                                     std::string* reply) {
    std::string path = wavPath != nullptr ? UnicodeToUtf8(wavPath) : std::string();
    // Opened for reading and writing (without truncation) as the service
    // client always did: a file that cannot be written is not sent.
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "r+b");
    if (file == nullptr) {
        std::printf("The audio file is not exist!\n");
        std::fflush(stdout);
        Loglane::ErrorLog("CRestfulAsrByAli::sendAsrRequest, input file open failed.");
        return -1;
    }
    std::string body;
    bool read = ReadWholeFile(file, &body);
    std::fclose(file);
    if (!read) {
        Loglane::ErrorLog("CRestfulAsrByAli::sendAsrRequest, input file read failed.");
        return -1;
    }

    std::vector<std::string> headers;
    headers.push_back(std::string("X-NLS-Token:") + (token != nullptr ? token : ""));
    headers.push_back("Content-Type:application/octet-stream");
    headers.push_back("Content-Length:" + std::to_string(body.size()));
    int code = CCloudHttp::Post(url != nullptr ? url : "", headers, body, reply);
    if (code == CCloudHttp::kNoHandle) {
        reply->clear();
        Loglane::ErrorLog("CRestfulAsrByAli::sendAsrRequest, curl handle create error.");
        return -1;
    }
    if (code != 0) {
        reply->clear();  // a cut-off reply must not be read as an answer
        std::printf("curl_easy_perform failed: %s\n", CCloudHttp::ErrorText(code).c_str());
        std::fflush(stdout);
        char message[256];
        std::snprintf(message, sizeof(message), "CRestfulAsrByAli::sendAsrRequest, curl error:%d", code);
        Loglane::ErrorLog("%s", message);
        return -1;
    }
    return 0;
}
