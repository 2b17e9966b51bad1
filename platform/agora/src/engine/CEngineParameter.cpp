#include "CEngineParameter.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <memory>

#include "CRtcEngine.h"

namespace KesAgora {

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

}  // namespace

int CEngineParameter::setBool(const char* key, bool value) {
    if (key == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    JsonPtr item(cJSON_CreateBool(value), &cJSON_Delete);
    return m_engine->ApplyParameter(key, item.get());
}

int CEngineParameter::setInt(const char* key, int value) {
    if (key == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    JsonPtr item(cJSON_CreateNumber(value), &cJSON_Delete);
    return m_engine->ApplyParameter(key, item.get());
}

int CEngineParameter::setString(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    JsonPtr item(cJSON_CreateString(value), &cJSON_Delete);
    return m_engine->ApplyParameter(key, item.get());
}

int CEngineParameter::setParameters(const char* json) {
    return m_engine->setParameters(json);
}

int CEngineParameter::getInt(const char* key, int& value) {
    return key != nullptr ? m_engine->GetIntParameter(key, value) : -ERR_INVALID_ARGUMENT;
}

int CEngineParameter::getBool(const char* key, bool& value) {
    int number = 0;
    int rc = getInt(key, number);
    if (rc == 0) {
        value = number != 0;
    }
    return rc;
}

int CEngineParameter::convertPath(const char* filePath, char* value) {
    // Paths are UTF-8 on both sides here; the caller's buffer holds 260.
    if (filePath == nullptr || value == nullptr || strlen(filePath) >= 260) {
        return -ERR_INVALID_ARGUMENT;
    }
    strcpy(value, filePath);
    return 0;
}

}  // namespace KesAgora

// ---- RtcEngineParameters: typed operations over the parameter interface ----------

namespace agora {
namespace rtc {

namespace {

std::string Quote(const char* text) {
    cJSON* item = cJSON_CreateString(text != nullptr ? text : "");
    char* printed = cJSON_PrintUnformatted(item);
    std::string result = printed != nullptr ? printed : "\"\"";
    cJSON_free(printed);
    cJSON_Delete(item);
    return result;
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

}  // namespace

int RtcEngineParameters::setLogFile(const char* filePath) {
    if (m_parameter.get() == nullptr || filePath == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    return m_parameter->setString("rtc.log_file", filePath);
}

int RtcEngineParameters::muteLocalAudioStream(bool mute) {
    return m_parameter.get() != nullptr ? m_parameter->setBool("rtc.audio.mute_me", mute)
                                        : -ERR_NOT_INITIALIZED;
}

int RtcEngineParameters::muteLocalVideoStream(bool mute) {
    return m_parameter.get() != nullptr ? m_parameter->setBool("rtc.video.mute_me", mute)
                                        : -ERR_NOT_INITIALIZED;
}

int RtcEngineParameters::muteRemoteVideoStream(uid_t uid, bool mute) {
    if (m_parameter.get() == nullptr) {
        return -ERR_NOT_INITIALIZED;
    }
    std::string json =
        "{\"rtc.video.mute_peer\":{\"uid\":" + std::to_string(uid) + ",\"mute\":" + Bool(mute) + "}}";
    return m_parameter->setParameters(json.c_str());
}

int RtcEngineParameters::muteRemoteAudioStream(uid_t uid, bool mute) {
    if (m_parameter.get() == nullptr) {
        return -ERR_NOT_INITIALIZED;
    }
    std::string json =
        "{\"rtc.audio.mute_peer\":{\"uid\":" + std::to_string(uid) + ",\"mute\":" + Bool(mute) + "}}";
    return m_parameter->setParameters(json.c_str());
}

int RtcEngineParameters::muteAllRemoteAudioStreams(bool mute) {
    return m_parameter.get() != nullptr ? m_parameter->setBool("rtc.audio.mute_peers", mute)
                                        : -ERR_NOT_INITIALIZED;
}

int RtcEngineParameters::muteAllRemoteVideoStreams(bool mute) {
    return m_parameter.get() != nullptr ? m_parameter->setBool("rtc.video.mute_peers", mute)
                                        : -ERR_NOT_INITIALIZED;
}

int RtcEngineParameters::enableLoopbackRecording(bool enabled, const char* deviceName) {
    if (m_parameter.get() == nullptr) {
        return -ERR_NOT_INITIALIZED;
    }
    if (deviceName == nullptr) {
        return m_parameter->setBool("che.audio.loopback.recording", enabled);
    }
    std::string json = "{\"che.audio.loopback.deviceName\":" + Quote(deviceName) +
                       ",\"che.audio.loopback.recording\":" + Bool(enabled) + "}";
    return m_parameter->setParameters(json.c_str());
}

int RtcEngineParameters::startAudioMixing(const char* filePath, bool loopback, bool replace, int cycle) {
    if (m_parameter.get() == nullptr) {
        return -ERR_NOT_INITIALIZED;
    }
    std::string json = "{\"che.audio.start_file_as_playout\":{\"filePath\":" + Quote(filePath) +
                       ",\"loopback\":" + Bool(loopback) + ",\"replace\":" + Bool(replace) +
                       ",\"cycle\":" + std::to_string(cycle) + "}}";
    return m_parameter->setParameters(json.c_str());
}

int RtcEngineParameters::stopAudioMixing() {
    return m_parameter.get() != nullptr ? m_parameter->setBool("che.audio.stop_file_as_playout", true)
                                        : -ERR_NOT_INITIALIZED;
}

int RtcEngineParameters::startAudioRecording(const char* filePath, int quality) {
    if (m_parameter.get() == nullptr) {
        return -ERR_NOT_INITIALIZED;
    }
    std::string json = "{\"che.audio.start_recording\":{\"filePath\":" + Quote(filePath) +
                       ",\"quality\":" + std::to_string(quality) + "}}";
    return m_parameter->setParameters(json.c_str());
}

int RtcEngineParameters::stopAudioRecording() {
    return m_parameter.get() != nullptr ? m_parameter->setBool("che.audio.stop_recording", true)
                                        : -ERR_NOT_INITIALIZED;
}

}  // namespace rtc
}  // namespace agora
