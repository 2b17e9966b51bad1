// The camera's frame observer: which pictures go to face detection and how
// they are packed (strides dropped, odd heights kept in bounds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgoraVideoFrameObserver.h"
#include "CDeviceCheckData.h"

namespace {

using Frame = agora::media::IVideoFrameObserver::VideoFrame;

struct HandedOver {
    std::string path;
    std::vector<unsigned char> packed;
    int quality = 0, width = 0, height = 0;
};

// Planes of exactly the size a camera delivers (chroma rows rounded up), so
// that a read past them is caught by AddressSanitizer.
struct Planes {
    Planes(int width, int height, int yStride) {
        int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        y.assign(static_cast<size_t>(yStride) * height, 0xEE);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                y[static_cast<size_t>(row) * yStride + column] = static_cast<unsigned char>(row % 200);
            }
        }
        u.assign(static_cast<size_t>(chromaWidth) * chromaHeight, 0x55);
        v.assign(static_cast<size_t>(chromaWidth) * chromaHeight, 0xAA);
        frame.width = width;
        frame.height = height;
        frame.yStride = yStride;
        frame.uStride = chromaWidth;
        frame.vStride = chromaWidth;
        frame.yBuffer = y.data();
        frame.uBuffer = u.data();
        frame.vBuffer = v.data();
    }
    std::vector<unsigned char> y, u, v;
    Frame frame;
};

class FrameObserverTest : public testing::Test {
protected:
    void SetUp() override {
        CDeviceCheckData::GetInstance()->ResetForTesting();
        AgoraVideoFrameObserver::SetFaceSinkForTesting(
            [this](const char* path, unsigned char* buffer, int quality, int width, int height) {
                HandedOver item;
                item.path = path;
                // Exactly the packed size: a shorter buffer is a read past it.
                size_t size =
                    static_cast<size_t>(width) * height + 2 * static_cast<size_t>(width / 2) * (height / 2);
                item.packed.assign(buffer, buffer + size);
                item.quality = quality;
                item.width = width;
                item.height = height;
                m_handed.push_back(std::move(item));
            });
    }
    void TearDown() override {
        AgoraVideoFrameObserver::SetFaceSinkForTesting(nullptr);
        CDeviceCheckData::GetInstance()->ResetForTesting();
    }

    std::vector<HandedOver> m_handed;
};

TEST_F(FrameObserverTest, EveryTenthFrameGoesOnUntilTheFaceCheckEnds) {
    AgoraVideoFrameObserver observer;
    Planes planes(64, 48, 64);
    std::vector<uint64_t> examined;
    for (uint64_t i = 0; i <= 20; ++i) {
        size_t before = m_handed.size();
        EXPECT_TRUE(observer.OnCaptureVideoFrame(planes.frame));
        if (m_handed.size() != before) {
            examined.push_back(i);
        }
    }
    EXPECT_EQ(examined, (std::vector<uint64_t>{0, 10, 20}));
    ASSERT_FALSE(m_handed.empty());
    EXPECT_EQ(m_handed[0].quality, 100);
    EXPECT_EQ(m_handed[0].width, 64);
    EXPECT_EQ(m_handed[0].height, 48);
    std::string tail = "DeviceCheck/1.jpg";
    EXPECT_EQ(m_handed[0].path.substr(m_handed[0].path.size() - tail.size()), tail);

    // Finished: nothing more is handed on, but the counter runs on, so the
    // next check starts at the next multiple of ten.
    CDeviceCheckData::GetInstance()->SetFaceCheckDone(true);
    for (int i = 0; i < 15; ++i) {
        observer.OnCaptureVideoFrame(planes.frame);
    }
    EXPECT_EQ(m_handed.size(), 3u);
    EXPECT_EQ(observer.GetFrameCounter(), 36u);
    CDeviceCheckData::GetInstance()->ResetFaceCheck();
    for (int i = 0; i < 5; ++i) {
        observer.OnCaptureVideoFrame(planes.frame);  // 36 to 40: 40 goes on
    }
    EXPECT_EQ(m_handed.size(), 4u);
}

TEST_F(FrameObserverTest, PacksRowsOfWidthBytesWithoutGaps) {
    struct Case {
        int width, height, yStride;
    };
    for (const Case& c : {Case{640, 480, 640}, Case{640, 480, 704}, Case{640, 479, 640}, Case{33, 17, 48}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " stride " +
                     std::to_string(c.yStride));
        m_handed.clear();
        AgoraVideoFrameObserver observer;
        Planes planes(c.width, c.height, c.yStride);
        observer.OnCaptureVideoFrame(planes.frame);
        ASSERT_EQ(m_handed.size(), 1u);
        const std::vector<unsigned char>& packed = m_handed[0].packed;
        size_t ySize = static_cast<size_t>(c.width) * c.height;
        size_t chroma = static_cast<size_t>(c.width / 2) * (c.height / 2);
        ASSERT_EQ(packed.size(), ySize + 2 * chroma);
        if (c.width == 640 && c.height == 480) {
            EXPECT_EQ(packed.size(), 460800u);
        }
        for (int row = 0; row < c.height; ++row) {
            for (int column : {0, c.width - 1}) {
                ASSERT_EQ(packed[static_cast<size_t>(row) * c.width + column], row % 200) << "row " << row;
            }
        }
        for (size_t i = 0; i < chroma; ++i) {
            ASSERT_EQ(packed[ySize + i], 0x55);
            ASSERT_EQ(packed[ySize + chroma + i], 0xAA);
        }
    }
}

TEST_F(FrameObserverTest, MalformedFramesAreSkippedAndCounted) {
    AgoraVideoFrameObserver observer;
    Planes planes(64, 48, 64);
    Frame empty;  // no planes
    Frame narrow = planes.frame;
    narrow.yStride = 10;  // shorter than a row
    Frame flat = planes.frame;
    flat.height = 0;
    for (Frame* frame : {&empty, &narrow, &flat}) {
        AgoraVideoFrameObserver fresh;
        EXPECT_TRUE(fresh.OnCaptureVideoFrame(*frame));
        EXPECT_EQ(fresh.GetFrameCounter(), 1u);
    }
    EXPECT_TRUE(m_handed.empty());
}

}  // namespace
