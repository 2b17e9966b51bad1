#include "IntelligencePlugin.h"

#include "CFaceRecognition.h"
#include "CSpeechRecognition.h"

// The exports keep no state of their own: each forwards to its group's
// worker, which is made on first use (never while the library loads).

void IntelligenceSpeechPlugin::Init() {
    CSpeechRecognition::GetInstance()->Start();
}

void IntelligenceSpeechPlugin::SetSpeechCallBack(ISpeechCallBack* callback) {
    CSpeechRecognition::GetInstance()->SetCallBack(callback);
}

void IntelligenceSpeechPlugin::SetSpeechConfigData(const char* json) {
    CSpeechRecognition::GetInstance()->SetConfigData(json);
}

void IntelligenceSpeechPlugin::SpeechRelay(const char* source, const char* target) {
    CSpeechRecognition::GetInstance()->AddItem(source, target);
}

void IntelligenceFacePlugin::Init() {
    CFaceRecognition::GetInstance()->Start();
}

void IntelligenceFacePlugin::SetFaceCallBack(IFaceCallBack* callback) {
    CFaceRecognition::GetInstance()->SetCallBack(callback);
}

void IntelligenceFacePlugin::SetFaceConfigData(const char* json) {
    CFaceRecognition::GetInstance()->SetConfigData(json);
}

void IntelligenceFacePlugin::AddFaceItemAndRun(const char* jpegPath, unsigned char* i420, int quality,
                                               int width, int height) {
    CFaceRecognition::GetInstance()->AddItem(jpegPath, i420, quality, width, height);
}

void IntelligenceFacePlugin::Reset() {
    CFaceRecognition::GetInstance()->Reset();
}
