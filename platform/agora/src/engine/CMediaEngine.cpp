#include "CMediaEngine.h"

#include "CRtcEngine.h"

namespace KesAgora {

int CMediaEngine::registerVideoFrameObserver(agora::media::IVideoFrameObserver* observer) {
    return m_engine->RegisterFrameObserver(observer);
}

}  // namespace KesAgora
