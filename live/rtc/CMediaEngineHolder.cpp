/*
 * Answers media calls without doing any media work: the device switches report -1 while
 * m_hasEngine is false, and the remaining calls return fixed values.
 */
#include "CMediaEngineHolder.h"

#include <Loglane.h>

CMediaEngineHolder* CMediaEngineHolder::GetInstance() {
    // The language makes this first-use construction thread-safe, so concurrent first callers get
    // the same holder.
    static CMediaEngineHolder holder;
    return &holder;
}

int32_t CMediaEngineHolder::PlayAudioFile(const std::wstring& /*filePath*/, bool /*loopback*/,
                                          bool /*replace*/, int32_t /*cycle*/) {
    // No engine has been created yet: nothing can play.
    Loglane::ErrorLog("CMediaEngineHolder::PlayAudioFile: no media engine");
    // Here 0 means that nothing played, the reverse of the switches below, where 0 is success.
    return 0;
}

int32_t CMediaEngineHolder::MuteLocalVideo(bool /*mute*/) {
    return m_hasEngine ? 0 : -1;
}

int32_t CMediaEngineHolder::EnableLocalVideo(bool /*enable*/) {
    return m_hasEngine ? 0 : -1;
}

int32_t CMediaEngineHolder::EnableLocalAudio(bool /*enable*/) {
    return m_hasEngine ? 0 : -1;
}

int32_t CMediaEngineHolder::IsScreenSharing() {
    return 0;
}

int32_t CMediaEngineHolder::StopScreenShare() {
    return m_hasEngine ? 0 : -1;
}

int32_t CMediaEngineHolder::LeaveChannel() {
    return 0;
}
