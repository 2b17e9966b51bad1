// Settings of the cloud services that the library reaches without a
// configuration text from the caller: the second face provider's base address
// and credentials. They are read from the environment on first use
// (KES_BAIDU_AIP_URL, KES_BAIDU_FACE_APP_ID, KES_BAIDU_FACE_API_KEY,
// KES_BAIDU_FACE_SECRET_KEY), fall back to the values the product shipped
// with, and can be replaced at run time.
#pragma once

#include <string>

struct BaiduFaceCredentials {
    std::string appId;
    std::string apiKey;
    std::string secretKey;
};

class CCloudSettings {
public:
    static BaiduFaceCredentials GetBaiduFaceCredentials();
    static void SetBaiduFaceCredentials(const BaiduFaceCredentials& credentials);

    // Scheme, host and optional port, without a trailing "/".
    static std::string GetBaiduBaseUrl();
    static void SetBaiduBaseUrl(const std::string& url);

    // Back to the environment and the shipped defaults.
    static void Reset();
};
