/*
 * Hands a recognition result to the callback, with null text replaced by an empty string.
 */
#include "SpeechRecognitionBase.h"

void SpeechRecognitionBase::NotifyResult(bool success, const char* text) {
    _Deliver(
        [&](ISpeechCallBack* callback) { callback->OnSpeechResult(success, text != nullptr ? text : ""); });
}
