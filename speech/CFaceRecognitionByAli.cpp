#include "CFaceRecognitionByAli.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

#include <json/json.h>

#include "CCloudCrypto.h"
#include "CCloudHttp.h"
#include "CFaceFile.h"
#include "KesClock.h"
#include "Loglane.h"
#include "SpeechJson.h"

namespace {

const int kLoggedReplyBytes = 2048;

bool ParseReply(const std::string& text, Json::Value* root) {
    return SpeechJson::Parse(text, root);
}

std::string Text(const Json::Value& object, const char* key) {
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

void CFaceRecognitionByAli::SetConfigData(const char* json) {
    if (json == nullptr) {
        return;
    }
    Json::Value root;
    if (!ParseReply(json, &root) || !root.isObject()) {
        return;
    }
    Json::Value settings(Json::objectValue);
    const Json::Value& data = root["data"];
    if (data.isObject() && data["AliConfigdata"].isObject()) {
        settings = data["AliConfigdata"];
    }
    m_strAccessKeyId = Text(settings, "AccessKeyId");
    m_strAccessKeySecret = Text(settings, "AccessKeySecret");
    m_strPath = Text(settings, "path");
    m_strUrl = Text(settings, "Url");
    const Json::Value& timestamp = settings["timestamp"];
    m_nTimestamp = timestamp.isInt64() ? timestamp.asInt64() : 0;
}

int CFaceRecognitionByAli::MakeDateHeader(char* out) {
    return MakeDateHeaderAt(out, static_cast<uint32_t>(KesClock::NowMs()));
}

int CFaceRecognitionByAli::MakeDateHeaderAt(char* out, uint32_t nowTick) {
    if (out == nullptr) {
        return -1;
    }
    uint32_t elapsed = nowTick - GetConfigTick();
    if (elapsed == 0) {
        Loglane::InfoLog("ERROR:dwDiffTick <= 0");
    }
    if (m_nTimestamp > std::numeric_limits<int64_t>::max() - static_cast<int64_t>(elapsed)) {
        out[0] = '\0';
        return 0;
    }
    const int64_t seconds = (m_nTimestamp + static_cast<int64_t>(elapsed)) / 1000;
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    const time_t when = static_cast<time_t>(seconds);
    if (gmtime_r(&when, &utc) == nullptr || utc.tm_wday < 0 || utc.tm_wday > 6 || utc.tm_mon < 0 ||
        utc.tm_mon > 11) {
        out[0] = '\0';
        return 0;
    }
    // The English names whatever the process locale says; at most 30 bytes.
    char text[64];
    int length = std::snprintf(
        text, sizeof(text), "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
        kMonths[utc.tm_mon], static_cast<long long>(utc.tm_year) + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (length <= 0 || length >= 30) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, text, static_cast<size_t>(length) + 1);
    return length;
}

std::string CFaceRecognitionByAli::MakeBody(const std::string& jpegBytes) {
    Json::Value body(Json::objectValue);
    body["type"] = 1;
    body["content"] = CCloudCrypto::Base64Encode(jpegBytes);
    // The JSON library's styled form: members in key order, one per line,
    // three blanks of indentation, and a line end after the closing brace.
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "   ";
    return Json::writeString(writer, body) + "\n";
}

std::string CFaceRecognitionByAli::MakeSignature(const std::string& secret, const std::string& body,
                                                 const std::string& date, const std::string& path) {
    const std::string bodyMd5 = CCloudCrypto::Base64Encode(CCloudCrypto::Md5(body));
    // Accepted type, then content type. The narrow text of this platform is
    // UTF-8 already, so the string to sign needs no code page conversion.
    const std::string toSign = std::string("POST") + "\n" + "application/json" + "\n" + bodyMd5 + "\n" +
                               "application/json" + "\n" + date + "\n" + path;
    return CCloudCrypto::Base64Encode(CCloudCrypto::HmacSha1(secret, toSign));
}

void CFaceRecognitionByAli::Detect(const wchar_t* jpegPath) {
    int errorCode = -1;
    int faceCount = 0;
    std::string jpeg;
    if (CFaceFile::ReadExclusive(jpegPath, &jpeg)) {
        const std::string body = MakeBody(jpeg);
        jpeg.clear();
        char date[260] = {0};
        MakeDateHeader(date);
        Loglane::InfoLog("CFaceRecognitionByAli::Detect, date:%s", date);
        const std::string signature = MakeSignature(m_strAccessKeySecret, body, date, m_strPath);
        const std::string authorization = " Dataplus " + m_strAccessKeyId + ":" + signature;
        std::string reply;
        if (PostRequest(authorization, date, body, &reply)) {
            Loglane::InfoLog("CFaceRecognitionByAli::Detect, reply(%zu):%.*s", reply.size(),
                             kLoggedReplyBytes, reply.c_str());
            Json::Value root;
            if (ParseReply(reply, &root) && root.isObject()) {
                // A reply without an integer "errno" is no answer of the
                // service: it stays a failure rather than reading as 0.
                const Json::Value& number = root["errno"];
                if (number.isInt()) {
                    errorCode = number.asInt();
                    const Json::Value& faces = root["face_num"];
                    faceCount = faces.isInt() ? faces.asInt() : 0;
                } else {
                    Loglane::ErrorLog("CFaceRecognitionByAli::Detect, reply without errno.");
                }
            } else {
                Loglane::ErrorLog("CFaceRecognitionByAli::Detect, reply is not a JSON object.");
            }
        }
    } else {
        Loglane::ErrorLog("CFaceRecognitionByAli::Detect, jpeg file open failed.");
    }
    NotifyResult(errorCode, faceCount, 0, 0, 0, 0);
}

bool CFaceRecognitionByAli::PostRequest(const std::string& authorization, const std::string& date,
                                        const std::string& body, std::string* reply) {
    std::vector<std::string> headers;
    headers.push_back("Authorization:" + authorization);
    headers.push_back("Content-Type:application/json");
    headers.push_back("Accept:application/json");
    headers.push_back("Date:" + date);
    int code = CCloudHttp::Post(m_strUrl, headers, body, reply);
    if (code != 0) {
        reply->clear();
        Loglane::ErrorLog("CFaceRecognitionByAli::PostRequest, curl error:%d (%s)", code,
                          CCloudHttp::ErrorText(code).c_str());
        return false;
    }
    return true;
}
