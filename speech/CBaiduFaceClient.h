// The least face client of the second face service's open platform: made from
// an application id, an API key and a secret key, its Detect asks the
// platform's token service for an access token and then posts the detection
// request, returning the reply JSON. Its base address comes from
// CCloudSettings. A failure of the client itself comes back as a JSON object
// with "error_code" and "error_msg", the shape the service uses for its own.
#pragma once

#include <map>
#include <string>

#include <json/json.h>

class CBaiduFaceClient {
public:
    // Error codes of the client itself (the service's own are positive).
    enum { kErrorTransport = -1, kErrorReply = -2, kErrorToken = -3 };

    CBaiduFaceClient(const std::string& appId, const std::string& apiKey, const std::string& secretKey);

    // image: the picture in the form named by imageType ("BASE64", ...).
    // options: further request members, sent as texts.
    Json::Value Detect(const std::string& image, const std::string& imageType,
                       const std::map<std::string, std::string>& options);

    const std::string& GetAppId() const { return m_strAppId; }

private:
    bool _FetchToken(Json::Value* error);
    static Json::Value _Error(int code, const std::string& message);

    std::string m_strAppId;
    std::string m_strApiKey;
    std::string m_strSecretKey;
    std::string m_strAccessToken;
};
