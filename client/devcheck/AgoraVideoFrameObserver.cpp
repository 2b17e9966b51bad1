#include "AgoraVideoFrameObserver.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "CDeviceCheckData.h"
#include "IntelligencePlugin.h"
#include "KesWideText.h"

namespace {

std::mutex& SinkLock() {
    static std::mutex* lock = new std::mutex;  // outlives exit: capture threads
    return *lock;
}

AgoraVideoFrameObserver::FaceSink& Sink() {
    static AgoraVideoFrameObserver::FaceSink* sink = new AgoraVideoFrameObserver::FaceSink;
    return *sink;
}

}  // namespace

AgoraVideoFrameObserver* AgoraVideoFrameObserver::GetInstance() {
    static AgoraVideoFrameObserver* instance = new AgoraVideoFrameObserver;
    return instance;
}

void AgoraVideoFrameObserver::SetFaceSinkForTesting(FaceSink sink) {
    std::lock_guard<std::mutex> guard(SinkLock());
    Sink() = std::move(sink);
}

bool AgoraVideoFrameObserver::OnCaptureVideoFrame(VideoFrame& frame) {
    uint64_t counter = m_frameCounter++;
    if (CDeviceCheckData::GetInstance()->IsFaceCheckDone() || counter % 10 != 0) {
        return true;
    }
    const int width = frame.width, height = frame.height;
    if (width <= 0 || height <= 0 || frame.yBuffer == nullptr || frame.uBuffer == nullptr ||
        frame.vBuffer == nullptr || frame.yStride < width || frame.uStride < width / 2 ||
        frame.vStride < width / 2) {
        return true;
    }
    const size_t ySize = static_cast<size_t>(width) * height;
    const size_t chromaWidth = static_cast<size_t>(width / 2);
    const size_t chromaSize = chromaWidth * static_cast<size_t>(height / 2);
    unsigned char* packed = new (std::nothrow) unsigned char[ySize + 2 * chromaSize]();
    if (packed == nullptr) {
        return true;
    }
    const auto* y = static_cast<const unsigned char*>(frame.yBuffer);
    const auto* u = static_cast<const unsigned char*>(frame.uBuffer);
    const auto* v = static_cast<const unsigned char*>(frame.vBuffer);
    // Row pairs: two Y rows and one row of each chroma plane. A frame of odd
    // height has a last Y row without a partner and no chroma row of its own
    // in the packed size: only the rows that exist are copied.
    for (int r = 0; r < height; r += 2) {
        memcpy(packed + static_cast<size_t>(r) * width, y + static_cast<size_t>(r) * frame.yStride, width);
        if (r + 1 < height) {
            memcpy(packed + static_cast<size_t>(r + 1) * width,
                   y + static_cast<size_t>(r + 1) * frame.yStride, width);
        }
        size_t row = static_cast<size_t>(r / 2);
        if (row < static_cast<size_t>(height / 2)) {
            memcpy(packed + ySize + row * chromaWidth, u + row * frame.uStride, chromaWidth);
            memcpy(packed + ySize + chromaSize + row * chromaWidth, v + row * frame.vStride, chromaWidth);
        }
    }
    std::string path = KesWin32::WideToUtf8(CDeviceCheckData::GetInstance()->GetDeviceCheckDir() + L"1.jpg");
    FaceSink sink;
    {
        std::lock_guard<std::mutex> guard(SinkLock());
        sink = Sink();
    }
    if (sink) {
        sink(path.c_str(), packed, 100, width, height);
    } else {
        IntelligenceFacePlugin::AddFaceItemAndRun(path.c_str(), packed, 100, width, height);
    }
    delete[] packed;
    return true;
}
