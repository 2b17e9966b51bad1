#include "CMediaEngineHolder.h"

#include <Loglane.h>

CMediaEngineHolder* CMediaEngineHolder::GetInstance() {
    static CMediaEngineHolder holder;
    return &holder;
}

int32_t CMediaEngineHolder::PlayAudioFile(const std::wstring& /*filePath*/, bool /*loopback*/,
                                          bool /*replace*/, int32_t /*cycle*/) {
    // No engine has been created yet: nothing can play.
    Loglane::ErrorLog("CMediaEngineHolder::PlayAudioFile: no media engine");
    return 0;
}
