// Face provider 1: sends one JPEG file to the cloud face detection service as
// a JSON body with a signed "Dataplus" Authorization header, and delivers the
// service's error number and face count.
#pragma once

#include <cstdint>
#include <string>

#include "FaceRecognitionBase.h"

class CFaceRecognitionByAli : public FaceRecognitionBase {
public:
    CFaceRecognitionByAli() = default;
    ~CFaceRecognitionByAli() override = default;

    // One signed request; exactly one result.
    void Detect(const wchar_t* jpegPath) override;
    // Takes "AccessKeyId", "AccessKeySecret", "path", "Url" and "timestamp" from
    // "data"."AliConfigdata"; text that does not parse keeps them.
    void SetConfigData(const char* json) override;

    // Writes the Date header's text (the configured server time plus the time
    // since the configuration arrived) into `out`, a zeroed buffer of 260
    // bytes, and returns its length; -1 for a null buffer.
    int MakeDateHeader(char* out);
    // The same for a given current tick.
    int MakeDateHeaderAt(char* out, uint32_t nowTick);
    // The exchange with the service; true when the transfer completed.
    bool PostRequest(const std::string& authorization, const std::string& date, const std::string& body,
                     std::string* reply);

    // The request body for these JPEG bytes, exactly as sent and signed.
    static std::string MakeBody(const std::string& jpegBytes);
    // Base64(HMAC-SHA1(secret, string to sign)) over the body's Base64(MD5).
    static std::string MakeSignature(const std::string& secret, const std::string& body,
                                     const std::string& date, const std::string& path);

    const std::string& GetAccessKeyId() const { return m_strAccessKeyId; }
    const std::string& GetUrl() const { return m_strUrl; }
    const std::string& GetPath() const { return m_strPath; }
    int64_t GetTimestamp() const { return m_nTimestamp; }

private:
    std::string m_strAccessKeyId;
    std::string m_strAccessKeySecret;
    std::string m_strUrl;
    std::string m_strPath;
    int64_t m_nTimestamp = 0;
};
