// The engine's parameter interface: typed values and JSON texts by key,
// applied by the engine.
#pragma once

#include "IAgoraRtcEngine.h"

namespace KesAgora {

class CRtcEngine;

class CEngineParameter : public agora::rtc::IRtcEngineParameter {
public:
    explicit CEngineParameter(CRtcEngine* engine) : m_engine(engine) {}
    void release() override { delete this; }
    int setBool(const char* key, bool value) override;
    int setInt(const char* key, int value) override;
    int setString(const char* key, const char* value) override;
    int setParameters(const char* json) override;
    int getInt(const char* key, int& value) override;
    int getBool(const char* key, bool& value) override;
    int convertPath(const char* filePath, char* value) override;

private:
    ~CEngineParameter() override = default;
    CRtcEngine* m_engine;
};

}  // namespace KesAgora
