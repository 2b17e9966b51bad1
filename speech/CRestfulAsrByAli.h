// One request to the cloud speech service: the WAV file's bytes as the body of
// a POST, the recognised text read from the JSON reply.
#pragma once

#include <string>

class CRestfulAsrByAli {
public:
    // Builds the request URL, sends the file and reads the reply's "result".
    void Process(const wchar_t* wavPath, const std::string& token, const std::string& appKey,
                 const std::string& url);
    // The recognised text; empty when the request failed.
    const std::string& GetResult() const { return m_strResult; }

    // url + "?appkey=" ... with the configured values percent-encoded.
    static std::string BuildRequestUrl(const std::string& url, const std::string& appKey);
    // The exchange with the service; 0 on a completed transfer, -1 otherwise.
    static int SendRequest(const char* url, const char* token, const wchar_t* wavPath, std::string* reply);
    static int sendAsrRequest(const char* url, const char* token, const wchar_t* wavPath, std::string* reply);

private:
    std::string m_strResult;
};
