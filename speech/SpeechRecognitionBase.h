// Interface of a speech provider, with the result delivery that every
// provider shares.
#pragma once

#include "CCallBackHolder.h"
#include "IntelligencePlugin.h"

class SpeechRecognitionBase : public CCallBackHolder<ISpeechCallBack> {
public:
    SpeechRecognitionBase() = default;
    virtual ~SpeechRecognitionBase() = default;
    SpeechRecognitionBase(const SpeechRecognitionBase&) = delete;
    SpeechRecognitionBase& operator=(const SpeechRecognitionBase&) = delete;

    // Sends the 16000 Hz WAV file and delivers exactly one result.
    virtual void Recognize(const wchar_t* wavPath) = 0;
    // The whole configuration text; text that does not parse keeps the previous settings.
    virtual void SetConfigData(const char* json) = 0;

    // Calls the callback when one is set; drops the result otherwise.
    void NotifyResult(bool success, const char* text);
};
