// Face provider 2: sends one JPEG file to the second cloud face service
// through its face client and delivers one result per detected face. It takes
// nothing from the configuration text; its credentials are settings
// (CCloudSettings).
#pragma once

#include "FaceRecognitionBase.h"

class CFaceRecognitionByBaidu : public FaceRecognitionBase {
public:
    CFaceRecognitionByBaidu() = default;
    ~CFaceRecognitionByBaidu() override = default;

    // One detection; one result per face in the reply's list, none when the
    // file cannot be read or the reply holds no faces.
    void Detect(const wchar_t* jpegPath) override;
    void SetConfigData(const char*) override {}
};
