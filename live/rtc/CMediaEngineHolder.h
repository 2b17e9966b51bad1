// The process-wide holder of the lesson's media engine. Every caller goes
// through it and never learns which engine is in use.
#pragma once

#include <cstdint>
#include <string>

class CMediaEngineHolder {
public:
    // The one holder of the process, made on first use.
    static CMediaEngineHolder* GetInstance();

    // Plays a sound file: `loopback` plays it locally only, `replace` puts it
    // in place of the microphone, `cycle` times. Non-zero on success; 0 when
    // no engine exists.
    int32_t PlayAudioFile(const std::wstring& filePath, bool loopback, bool replace, int32_t cycle);

private:
    CMediaEngineHolder() = default;
    ~CMediaEngineHolder() = default;
    CMediaEngineHolder(const CMediaEngineHolder&) = delete;
    CMediaEngineHolder& operator=(const CMediaEngineHolder&) = delete;
};
