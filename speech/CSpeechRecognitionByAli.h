// Speech provider 1: sends the 16000 Hz WAV file to the cloud speech service's
// one-sentence REST interface and delivers the recognised text.
#pragma once

#include <mutex>
#include <string>

#include "SpeechRecognitionBase.h"

class CSpeechRecognitionByAli : public SpeechRecognitionBase {
public:
    CSpeechRecognitionByAli() = default;
    ~CSpeechRecognitionByAli() override = default;

    // One request, then exactly one result.
    void Recognize(const wchar_t* wavPath) override;
    // Takes "data"."AliConfigdata"."AppKey", "AppToken" and "Url" (empty when
    // absent); text that does not parse keeps the previous values.
    void SetConfigData(const char* json) override;

    std::string GetAppKey() const;
    std::string GetAppToken() const;
    std::string GetUrl() const;

private:
    mutable std::mutex m_configLock;
    std::string m_strAppKey;
    std::string m_strAppToken;
    std::string m_strUrl;
};
