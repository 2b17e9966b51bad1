#include "CLocalFrameObserver.h"

#include "KesClock.h"

namespace KesAgora {

void CLocalFrameObserver::Register(agora::media::IVideoFrameObserver* observer) {
    std::lock_guard<std::mutex> guard(m_observerLock);
    m_frameObserver = observer;
}

void CLocalFrameObserver::Observe(const KesRtcNet::Picture& picture) {
    std::lock_guard<std::mutex> guard(m_observerLock);
    if (m_frameObserver == nullptr || picture.width < 2 || picture.height < 2 ||
        picture.rgb.size() < static_cast<size_t>(picture.width) * picture.height * 3) {
        return;
    }
    // BT.601 limited range, chroma from the top-left pixel of each 2x2 block.
    int width = picture.width, height = picture.height;
    int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    m_i420.resize(static_cast<size_t>(width) * height + 2 * static_cast<size_t>(chromaWidth) * chromaHeight);
    uint8_t* y = m_i420.data();
    uint8_t* u = y + static_cast<size_t>(width) * height;
    uint8_t* v = u + static_cast<size_t>(chromaWidth) * chromaHeight;
    for (int row = 0; row < height; ++row) {
        const uint8_t* rgb = picture.rgb.data() + static_cast<size_t>(row) * width * 3;
        for (int column = 0; column < width; ++column, rgb += 3) {
            int r = rgb[0], g = rgb[1], b = rgb[2];
            y[static_cast<size_t>(row) * width + column] =
                static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            if ((row & 1) == 0 && (column & 1) == 0) {
                size_t at = static_cast<size_t>(row / 2) * chromaWidth + column / 2;
                u[at] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                v[at] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
            }
        }
    }
    agora::media::IVideoFrameObserver::VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.yStride = width;
    frame.uStride = chromaWidth;
    frame.vStride = chromaWidth;
    frame.yBuffer = y;
    frame.uBuffer = u;
    frame.vBuffer = v;
    frame.renderTimeMs = static_cast<int64_t>(KesClock::NowMs());
    m_frameObserver->onCaptureVideoFrame(frame);
}

}  // namespace KesAgora
