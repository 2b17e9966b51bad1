#include "CBaiduFaceClient.h"

#include <memory>
#include <vector>

#include "CCloudHttp.h"
#include "CCloudSettings.h"
#include "Loglane.h"
#include "SpeechJson.h"

namespace {

bool ParseObject(const std::string& text, Json::Value* root) {
    return SpeechJson::Parse(text, root) && root->isObject();
}

}  // namespace

CBaiduFaceClient::CBaiduFaceClient(const std::string& appId, const std::string& apiKey,
                                   const std::string& secretKey)
    : m_strAppId(appId), m_strApiKey(apiKey), m_strSecretKey(secretKey) {}

Json::Value CBaiduFaceClient::_Error(int code, const std::string& message) {
    Json::Value error(Json::objectValue);
    error["error_code"] = code;
    error["error_msg"] = message;
    return error;
}

bool CBaiduFaceClient::_FetchToken(Json::Value* error) {
    const std::string url =
        CCloudSettings::GetBaiduBaseUrl() +
        "/oauth/2.0/token?grant_type=client_credentials&client_id=" + CCloudHttp::Escape(m_strApiKey) +
        "&client_secret=" + CCloudHttp::Escape(m_strSecretKey);
    std::string reply;
    int code = CCloudHttp::Post(url, {"Content-Type:application/json"}, std::string(), &reply);
    if (code != 0) {
        // The URL carries the secret key: log the outcome only.
        Loglane::ErrorLog("CBaiduFaceClient::_FetchToken, curl error:%d (%s)", code,
                          CCloudHttp::ErrorText(code).c_str());
        *error = _Error(kErrorTransport, "token request failed");
        return false;
    }
    Json::Value root;
    if (!ParseObject(reply, &root)) {
        Loglane::ErrorLog("CBaiduFaceClient::_FetchToken, reply of %zu bytes is not a JSON object.",
                          reply.size());
        *error = _Error(kErrorReply, "token reply is not JSON");
        return false;
    }
    const Json::Value& token = root["access_token"];
    if (!token.isString() || token.asString().empty()) {
        const Json::Value& reason = root["error"];
        Loglane::ErrorLog("CBaiduFaceClient::_FetchToken, no access token (%s).",
                          reason.isString() ? reason.asCString() : "no reason given");
        *error = _Error(kErrorToken, "no access token");
        return false;
    }
    m_strAccessToken = token.asString();
    return true;
}

Json::Value CBaiduFaceClient::Detect(const std::string& image, const std::string& imageType,
                                     const std::map<std::string, std::string>& options) {
    Json::Value error;
    if (m_strAccessToken.empty() && !_FetchToken(&error)) {
        return error;
    }
    Json::Value request(Json::objectValue);
    for (const auto& option : options) {
        request[option.first] = option.second;
    }
    request["image"] = image;
    request["image_type"] = imageType;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string body = Json::writeString(writer, request);

    const std::string url = CCloudSettings::GetBaiduBaseUrl() +
                            "/rest/2.0/face/v3/detect?access_token=" + CCloudHttp::Escape(m_strAccessToken);
    std::string reply;
    int code = CCloudHttp::Post(url, {"Content-Type:application/json"}, body, &reply);
    if (code != 0) {
        Loglane::ErrorLog("CBaiduFaceClient::Detect, curl error:%d (%s)", code,
                          CCloudHttp::ErrorText(code).c_str());
        return _Error(kErrorTransport, "detect request failed");
    }
    Json::Value root;
    if (!ParseObject(reply, &root)) {
        Loglane::ErrorLog("CBaiduFaceClient::Detect, reply of %zu bytes is not a JSON object.", reply.size());
        return _Error(kErrorReply, "detect reply is not JSON");
    }
    Loglane::InfoLog("CBaiduFaceClient::Detect, reply of %zu bytes.", reply.size());
    return root;
}
