#include "CAuxClient.h"

#include <algorithm>
#include <cstdint>

#include "CLiveRoomSdk.h"
#include "CRenderSinks.h"

namespace KesZego {

namespace {

uint8_t Clamp(int value) {
    return static_cast<uint8_t>(std::min(255, std::max(0, value)));
}

// The picture of a frame whose layout agrees with its length; false (and
// nothing read) otherwise.
bool ToPicture(const char* data, int length, const AVE::VideoCaptureFormat& format,
               KesRtcNet::Picture& picture) {
    int width = format.width, height = format.height;
    if (data == nullptr || length <= 0 || width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        return false;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    if (format.pixel_format == AVE::PIXEL_FORMAT_BGRA32) {
        int64_t stride = format.strides[0];
        if (stride < static_cast<int64_t>(width) * 4 || stride * height != length) {
            return false;
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = bytes + y * stride;
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
                pixel[0] = row[x * 4 + 2];
                pixel[1] = row[x * 4 + 1];
                pixel[2] = row[x * 4];
            }
        }
        return true;
    }
    if (format.pixel_format == AVE::PIXEL_FORMAT_I420) {
        int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        int64_t sy = format.strides[0], su = format.strides[1], sv = format.strides[2];
        if (sy < width || su < chromaWidth || sv < chromaWidth ||
            sy * height + (su + sv) * chromaHeight != length) {
            return false;
        }
        const uint8_t* planeY = bytes;
        const uint8_t* planeU = planeY + sy * height;
        const uint8_t* planeV = planeU + su * chromaHeight;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int c = planeY[y * sy + x] - 16;
                int d = planeU[(y / 2) * su + x / 2] - 128;
                int e = planeV[(y / 2) * sv + x / 2] - 128;
                uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
                pixel[0] = Clamp((298 * c + 409 * e + 128) >> 8);
                pixel[1] = Clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
                pixel[2] = Clamp((298 * c + 516 * d + 128) >> 8);
            }
        }
        return true;
    }
    return false;
}

}  // namespace

// ---- the auxiliary channel's client ---------------------------------------------------

void CAuxClient::OnError(const char* reason) {
    m_sdk->Log("aux capture error: %s", reason != nullptr ? reason : "");
}

void CAuxClient::Destroy() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_active = false;
}

void CAuxClient::SetFillMode(int mode) {
    m_sdk->Log("aux capture fill mode %d", mode);
}

void CAuxClient::Activate() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_active = true;
}

bool CAuxClient::IsActive() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_active;
}

void CAuxClient::OnIncomingCapturedData(const char* data, int length, const AVE::VideoCaptureFormat& format,
                                        unsigned long long, unsigned int) {
    if (!IsActive()) {
        m_sdk->Log("aux frame after the client's release dropped");
        return;
    }
    KesRtcNet::Picture picture;
    if (!ToPicture(data, length, format, picture)) {
        KesRtcNet::CRenderSinks::Instance().CountBadFrame();
        m_sdk->Log("aux frame %dx%d format %d with %d bytes disagrees with its layout: dropped", format.width,
                   format.height, static_cast<int>(format.pixel_format), length);
        return;
    }
    m_sdk->OnAuxFrame(std::move(picture));
}

}  // namespace KesZego
