#include "CSpeechRecognitionByAli.h"

#include <memory>

#include <json/json.h>

#include "CRestfulAsrByAli.h"
#include "SpeechJson.h"

namespace {

std::string SettingText(const Json::Value& object, const char* key) {
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

void CSpeechRecognitionByAli::SetConfigData(const char* json) {
    if (json == nullptr) {
        return;
    }
    std::string text = json;
    Json::Value root;
    if (!SpeechJson::Parse(text, &root) || !root.isObject()) {
        return;
    }
    Json::Value settings;
    const Json::Value& data = root["data"];
    if (data.isObject() && data["AliConfigdata"].isObject()) {
        settings = data["AliConfigdata"];
    } else {
        settings = Json::Value(Json::objectValue);
    }
    std::lock_guard<std::mutex> guard(m_configLock);
    m_strAppKey = SettingText(settings, "AppKey");
    m_strAppToken = SettingText(settings, "AppToken");
    m_strUrl = SettingText(settings, "Url");
}

void CSpeechRecognitionByAli::Recognize(const wchar_t* wavPath) {
    std::string appKey;
    std::string token;
    std::string url;
    {
        std::lock_guard<std::mutex> guard(m_configLock);
        appKey = m_strAppKey;
        token = m_strAppToken;
        url = m_strUrl;
    }
    CRestfulAsrByAli request;
    request.Process(wavPath, token, appKey, url);
    if (!request.GetResult().empty()) {
        NotifyResult(true, request.GetResult().c_str());
    } else {
        NotifyResult(false, "");
    }
}

std::string CSpeechRecognitionByAli::GetAppKey() const {
    std::lock_guard<std::mutex> guard(m_configLock);
    return m_strAppKey;
}

std::string CSpeechRecognitionByAli::GetAppToken() const {
    std::lock_guard<std::mutex> guard(m_configLock);
    return m_strAppToken;
}

std::string CSpeechRecognitionByAli::GetUrl() const {
    std::lock_guard<std::mutex> guard(m_configLock);
    return m_strUrl;
}
