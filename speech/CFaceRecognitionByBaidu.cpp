#include "CFaceRecognitionByBaidu.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include <json/json.h>

#include "CBaiduFaceClient.h"
#include "CCloudCrypto.h"
#include "CCloudSettings.h"
#include "CFaceFile.h"
#include "Loglane.h"

namespace {

// A number of the reply as an int, fractions cut toward zero; anything that
// is no number (or does not fit) reads as `fallback`.
int ReadInt(const Json::Value& value, int fallback) {
    if (value.isInt()) {
        return value.asInt();
    }
    if (value.isDouble()) {
        double number = std::trunc(value.asDouble());
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    return fallback;
}

const Json::Value& Member(const Json::Value& object, const char* key) {
    static const Json::Value kNull;
    return object.isObject() ? object[key] : kNull;
}

}  // namespace

void CFaceRecognitionByBaidu::Detect(const wchar_t* jpegPath) {
    const BaiduFaceCredentials credentials = CCloudSettings::GetBaiduFaceCredentials();
    std::unique_ptr<CBaiduFaceClient> client(
        new CBaiduFaceClient(credentials.appId, credentials.apiKey, credentials.secretKey));
    std::string jpeg;
    if (!CFaceFile::ReadExclusive(jpegPath, &jpeg)) {
        Loglane::ErrorLog("CFaceRecognitionByBaidu::Detect, jpeg file open failed.");
        return;
    }
    const std::string image = CCloudCrypto::Base64Encode(jpeg);
    jpeg.clear();
    std::map<std::string, std::string> options;
    options["max_face_num"] = "4";
    options["face_type"] = "LIVE";
    const Json::Value reply = client->Detect(image, "BASE64", options);

    // An "error_code" that is not a number is no answer of the service.
    const Json::Value& code = Member(reply, "error_code");
    const int errorCode = code.isNull() ? 0 : ReadInt(code, -1);
    const Json::Value& result = Member(reply, "result");
    const int faceCount = ReadInt(Member(result, "face_num"), 0);
    const Json::Value& faces = Member(result, "face_list");
    if (!faces.isArray() || faces.empty()) {
        Loglane::InfoLog("CFaceRecognitionByBaidu::Detect, error %d, no face list.", errorCode);
        return;
    }
    for (Json::ArrayIndex i = 0; i < faces.size(); ++i) {
        const Json::Value& location = Member(faces[i], "location");
        NotifyResult(errorCode, faceCount, ReadInt(Member(location, "left"), 0),
                     ReadInt(Member(location, "top"), 0), ReadInt(Member(location, "height"), 0),
                     ReadInt(Member(location, "width"), 0));
    }
}
