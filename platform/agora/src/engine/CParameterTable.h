// The keys that the engine's parameter interface and setParameters take,
// each with its setter over the engine's state.
#pragma once

#include <cjson/cJSON.h>

#include <string>

namespace KesAgora {

class CRtcEngine;

class CParameterTable {
public:
    // Applies one key with its JSON value: the SDK's error code, 0 when set.
    static int Apply(CRtcEngine& engine, const std::string& key, const cJSON* value);
    // A JSON object of keys, each applied: the last error, 0 when all were set.
    static int ApplyText(CRtcEngine& engine, const char* parameters);
    // A number set before under `key`.
    static int GetInt(CRtcEngine& engine, const std::string& key, int& value);

private:
    // One setter per kind of key; the engine's lock is held.
    static int _SetLocalAudioMuted(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetLocalVideoMuted(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetPeerMuted(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetPeersMuted(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetLoopbackRecording(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetLoopbackDevice(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetMixingFile(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetRecording(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetLowStream(CRtcEngine& engine, const std::string& key, const cJSON* value);
    static int _SetIntParameter(CRtcEngine& engine, const std::string& key, const cJSON* value);
};

}  // namespace KesAgora
