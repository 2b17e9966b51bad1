#include "CParameterTable.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "CRtcEngine.h"
#include "KesClock.h"

namespace KesAgora {

namespace {

bool ReadBool(const cJSON* value, bool& out) {
    if (!cJSON_IsBool(value)) {
        return false;
    }
    out = cJSON_IsTrue(value);
    return true;
}

}  // namespace

// The keys that the parameter interface and setParameters take, each with its
// setter; every setter but the log file's runs with the engine's lock held.
int CParameterTable::Apply(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    using Setter = int (*)(CRtcEngine & engine, const std::string& key, const cJSON* value);
    static const std::map<std::string, Setter> kSetters = {
        {"rtc.audio.mute_me", &CParameterTable::_SetLocalAudioMuted},
        {"che.audio.mute_me", &CParameterTable::_SetLocalAudioMuted},
        {"rtc.video.mute_me", &CParameterTable::_SetLocalVideoMuted},
        {"che.video.local.send", &CParameterTable::_SetLocalVideoMuted},
        {"rtc.video.mute_peer", &CParameterTable::_SetPeerMuted},
        {"rtc.audio.mute_peer", &CParameterTable::_SetPeerMuted},
        {"rtc.video.mute_peers", &CParameterTable::_SetPeersMuted},
        {"rtc.audio.mute_peers", &CParameterTable::_SetPeersMuted},
        {"che.audio.loopback.recording", &CParameterTable::_SetLoopbackRecording},
        {"che.audio.loopback.deviceName", &CParameterTable::_SetLoopbackDevice},
        {"che.audio.start_file_as_playout", &CParameterTable::_SetMixingFile},
        {"che.audio.stop_file_as_playout", &CParameterTable::_SetMixingFile},
        {"che.audio.start_recording", &CParameterTable::_SetRecording},
        {"che.audio.stop_recording", &CParameterTable::_SetRecording},
        {"che.video.lowBitRateStreamParameter", &CParameterTable::_SetLowStream},
        {"che.video.renderer.type", &CParameterTable::_SetIntParameter},
        {"che.video.videoCaptureType", &CParameterTable::_SetIntParameter},
    };
    if (key == "rtc.log_file") {
        // Its own lock: the engine logs with its state lock held.
        if (!cJSON_IsString(value) || value->valuestring[0] == '\0') {
            return -ERR_INVALID_ARGUMENT;
        }
        std::string path = value->valuestring;
        {
            std::lock_guard<std::mutex> logGuard(engine.m_logLock);
            engine.m_logPath = path;
        }
        engine.Log("log file set");
        return std::ifstream(path).good() ? 0 : -ERR_FAILED;
    }
    auto found = kSetters.find(key);
    if (found == kSetters.end()) {
        return -ERR_NOT_SUPPORTED;
    }
    std::lock_guard<std::mutex> guard(engine.m_lock);
    return found->second(engine, key, value);
}

int CParameterTable::_SetLocalAudioMuted(CRtcEngine& engine, const std::string&, const cJSON* value) {
    bool flag = false;
    if (!ReadBool(value, flag)) {
        return -ERR_INVALID_ARGUMENT;
    }
    engine.m_localAudioMuted = flag;
    engine._PublishStateLocked();
    return 0;
}

int CParameterTable::_SetLocalVideoMuted(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    bool flag = false;
    if (!ReadBool(value, flag)) {
        return -ERR_INVALID_ARGUMENT;
    }
    // "che.video.local.send" says whether to send, the other whether muted.
    engine.m_localVideoMuted = key == "che.video.local.send" ? !flag : flag;
    engine._PublishStateLocked();
    engine._UpdateVideoLocked();
    return 0;
}

int CParameterTable::_SetPeerMuted(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    const cJSON* uid = cJSON_GetObjectItemCaseSensitive(value, "uid");
    const cJSON* mute = cJSON_GetObjectItemCaseSensitive(value, "mute");
    if (!cJSON_IsNumber(uid) || !cJSON_IsBool(mute) || uid->valuedouble < 1 ||
        uid->valuedouble > 4294967295.0) {
        return -ERR_INVALID_ARGUMENT;
    }
    if (key == "rtc.video.mute_peer") {
        uid_t id = static_cast<uid_t>(uid->valuedouble);
        if (cJSON_IsTrue(mute)) {
            engine.m_mutedRemoteVideo.insert(id);
        } else {
            engine.m_mutedRemoteVideo.erase(id);
        }
        engine._UpdateSubscriptionsLocked();
    }
    return 0;
}

int CParameterTable::_SetPeersMuted(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    bool flag = false;
    if (!ReadBool(value, flag)) {
        return -ERR_INVALID_ARGUMENT;
    }
    (key == "rtc.video.mute_peers" ? engine.m_allRemoteVideoMuted : engine.m_allRemoteAudioMuted) = flag;
    engine._UpdateSubscriptionsLocked();
    return 0;
}

int CParameterTable::_SetLoopbackRecording(CRtcEngine& engine, const std::string&, const cJSON* value) {
    return ReadBool(value, engine.m_loopbackRecording) ? 0 : -ERR_INVALID_ARGUMENT;
}

int CParameterTable::_SetLoopbackDevice(CRtcEngine&, const std::string&, const cJSON* value) {
    return cJSON_IsString(value) ? 0 : -ERR_INVALID_ARGUMENT;
}

int CParameterTable::_SetMixingFile(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    if (key == "che.audio.stop_file_as_playout") {
        engine.m_mixingFile.clear();
        return 0;
    }
    const cJSON* file = cJSON_GetObjectItemCaseSensitive(value, "filePath");
    if (!cJSON_IsString(file) || !std::filesystem::is_regular_file(file->valuestring)) {
        return -ERR_INVALID_ARGUMENT;  // mixing needs an existing file
    }
    engine.m_mixingFile = file->valuestring;
    return 0;
}

int CParameterTable::_SetRecording(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    if (key == "che.audio.stop_recording") {
        engine._FinishRecordingLocked();
        return 0;
    }
    const cJSON* file = cJSON_GetObjectItemCaseSensitive(value, "filePath");
    if (!cJSON_IsString(file)) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::filesystem::path target(file->valuestring);
    std::error_code error;
    if (target.has_parent_path() && !std::filesystem::is_directory(target.parent_path(), error)) {
        return -ERR_INVALID_ARGUMENT;
    }
    engine._FinishRecordingLocked();
    std::string source;
    for (const MachineFacts::Device& device : MachineFacts::ReadDevices().microphones) {
        if (device.id == engine.m_microphoneId) {
            source = device.file;
        }
    }
    return engine.m_recording.Start(target, source, KesClock::NowMs()) ? 0 : -ERR_FAILED;
}

int CParameterTable::_SetLowStream(CRtcEngine& engine, const std::string&, const cJSON* value) {
    const cJSON* width = cJSON_GetObjectItemCaseSensitive(value, "width");
    const cJSON* height = cJSON_GetObjectItemCaseSensitive(value, "height");
    const cJSON* rate = cJSON_GetObjectItemCaseSensitive(value, "frameRate");
    if (!cJSON_IsNumber(width) || !cJSON_IsNumber(height) || width->valueint <= 0 || height->valueint <= 0 ||
        width->valueint > 4096 || height->valueint > 4096) {
        return -ERR_INVALID_ARGUMENT;
    }
    engine.m_lowWidth = width->valueint;
    engine.m_lowHeight = height->valueint;
    engine.m_lowFps = cJSON_IsNumber(rate) && rate->valueint > 0 ? rate->valueint : 15;
    engine._UpdateVideoLocked();
    return 0;
}

int CParameterTable::_SetIntParameter(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    if (!cJSON_IsNumber(value)) {
        return -ERR_INVALID_ARGUMENT;
    }
    engine.m_intParameters[key] = value->valueint;
    return 0;
}

int CParameterTable::GetInt(CRtcEngine& engine, const std::string& key, int& value) {
    std::lock_guard<std::mutex> guard(engine.m_lock);
    auto found = engine.m_intParameters.find(key);
    if (found == engine.m_intParameters.end()) {
        return -ERR_NOT_READY;
    }
    value = found->second;
    return 0;
}

int CParameterTable::ApplyText(CRtcEngine& engine, const char* parameters) {
    if (parameters == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    cJSON* root = cJSON_Parse(parameters);
    if (root == nullptr || !cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return -ERR_INVALID_ARGUMENT;
    }
    int result = 0;
    for (const cJSON* item = root->child; item != nullptr; item = item->next) {
        int rc = Apply(engine, item->string, item);
        if (rc != 0) {
            result = rc;
        }
    }
    cJSON_Delete(root);
    return result;
}
}  // namespace KesAgora
