// The engine's media interface: registers the observer of the own camera's
// pictures with the engine it was asked of.
#pragma once

#include "IAgoraRtcEngine.h"

namespace KesAgora {

class CRtcEngine;

class CMediaEngine : public agora::media::IMediaEngine {
public:
    explicit CMediaEngine(CRtcEngine* engine) : m_engine(engine) {}
    void release() override { delete this; }
    int registerVideoFrameObserver(agora::media::IVideoFrameObserver* observer) override;

private:
    ~CMediaEngine() override = default;
    CRtcEngine* m_engine;
};

}  // namespace KesAgora
