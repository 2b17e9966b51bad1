// Interface of a face provider, with the result delivery that both providers
// share.
#pragma once

#include <atomic>
#include <cstdint>

#include "CCallBackHolder.h"
#include "IntelligencePlugin.h"

class FaceRecognitionBase : public CCallBackHolder<IFaceCallBack> {
public:
    FaceRecognitionBase() = default;
    virtual ~FaceRecognitionBase() = default;
    FaceRecognitionBase(const FaceRecognitionBase&) = delete;
    FaceRecognitionBase& operator=(const FaceRecognitionBase&) = delete;

    // Sends the JPEG file to the service and delivers its results.
    virtual void Detect(const wchar_t* jpegPath) = 0;
    // The whole configuration text; text that does not parse keeps the previous settings.
    virtual void SetConfigData(const char* json) = 0;

    // System tick (ms) at which the configuration arrived.
    void SetConfigTick(uint32_t tick) { m_configTick = tick; }
    uint32_t GetConfigTick() const { return m_configTick; }
    // Calls the callback when one is set; drops the result otherwise.
    void NotifyResult(int errorCode, int faceCount, int left, int top, int height, int width);

private:
    std::atomic<uint32_t> m_configTick{0};
};
