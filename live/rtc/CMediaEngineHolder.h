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

    // Device switches and the screen share. Until an engine is created they
    // have nothing to act on: they answer -1 (the engines' "not ready").
    int32_t MuteLocalVideo(bool mute);
    int32_t EnableLocalVideo(bool enable);
    int32_t EnableLocalAudio(bool enable);
    // Non-zero while a screen share runs.
    int32_t IsScreenSharing();
    int32_t StopScreenShare();
    // Leaves the media channel; 0 when there was none to leave.
    int32_t LeaveChannel();

    // Whether an engine exists (none is created before the lesson joins).
    bool HasEngine() const { return m_hasEngine; }

private:
    CMediaEngineHolder() = default;
    ~CMediaEngineHolder() = default;
    CMediaEngineHolder(const CMediaEngineHolder&) = delete;
    CMediaEngineHolder& operator=(const CMediaEngineHolder&) = delete;

    bool m_hasEngine = false;
};
