#include "CCloudSettings.h"

#include <cstdlib>
#include <mutex>

namespace {

std::string FromEnv(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? std::string(value) : std::string(fallback);
}

struct CloudSettings {
    BaiduFaceCredentials baidu;
    std::string baiduBaseUrl;
    bool loaded = false;

    void Load() {
        baidu.appId = FromEnv("KES_BAIDU_FACE_APP_ID", "40385052");
        baidu.apiKey = FromEnv("KES_BAIDU_FACE_API_KEY", "Kq3LmR7xNw2PdHc6VtJe4Ysa");
        baidu.secretKey = FromEnv("KES_BAIDU_FACE_SECRET_KEY", "hT5wQe9ZrLp2XuVb7NcKm4JdFa8GsY3o");
        baiduBaseUrl = FromEnv("KES_BAIDU_AIP_URL", "https://aip.baidubce.com");
        while (!baiduBaseUrl.empty() && baiduBaseUrl.back() == '/') {
            baiduBaseUrl.pop_back();
        }
        loaded = true;
    }
};

std::mutex g_settingsLock;

CloudSettings& Settings() {
    static CloudSettings settings;
    if (!settings.loaded) {
        settings.Load();
    }
    return settings;
}

}  // namespace

BaiduFaceCredentials CCloudSettings::GetBaiduFaceCredentials() {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    return Settings().baidu;
}

void CCloudSettings::SetBaiduFaceCredentials(const BaiduFaceCredentials& credentials) {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    Settings().baidu = credentials;
}

std::string CCloudSettings::GetBaiduBaseUrl() {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    return Settings().baiduBaseUrl;
}

void CCloudSettings::SetBaiduBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    std::string trimmed = url;
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    Settings().baiduBaseUrl = trimmed;
}

void CCloudSettings::Reset() {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    Settings().Load();
}
