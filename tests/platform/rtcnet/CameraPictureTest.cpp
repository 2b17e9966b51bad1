// The synthetic camera's picture tells who is in front of it: the person's
// name and id are written on it, it moves from frame to frame, and its block
// code still reads back after the JPEG round trip.
#include <gtest/gtest.h>

#include "VideoFrames.h"

using namespace KesRtcNet;

namespace {

// Pixels that differ between two pictures of the same size, in a band of rows.
int Differences(const Picture& a, const Picture& b, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const size_t at = (size_t(y) * a.width + x) * 3;
            count += a.rgb[at] != b.rgb[at] || a.rgb[at + 1] != b.rgb[at + 1] ? 1 : 0;
        }
    }
    return count;
}

TEST(CameraPictureTest, ThePictureCarriesTheNameTheIdAndMotion) {
    const Picture wang = DrawCameraPicture(320, 240, 1001, 0, "Wang Fang");
    const Picture li = DrawCameraPicture(320, 240, 1001, 0, "Li Lei");
    const Picture nobody = DrawCameraPicture(320, 240, 1001, 0);
    // The name is the first line, below the top fifth (a tile's buttons and
    // microphone level sit there) and nothing of it is written above.
    EXPECT_GT(Differences(wang, li, 48, 78), 100);
    EXPECT_GT(Differences(wang, nobody, 48, 78), 100);
    EXPECT_EQ(Differences(wang, li, 0, 48), 0);
    // Another id writes other digits.
    EXPECT_GT(Differences(wang, DrawCameraPicture(320, 240, 2002, 0, "Wang Fang"), 0, 240), 100);
    // The bar moves.
    EXPECT_GT(Differences(wang, DrawCameraPicture(320, 240, 1001, 8, "Wang Fang"), 0, 240), 100);

    for (const Picture& picture : {wang, DrawCameraPicture(64, 48, 7, 3, "A very long name that runs off")}) {
        DecodedFrame frame;
        ASSERT_TRUE(DecodeFrame(EncodeFrame(picture, 0, VIDEO_KIND_CAMERA, 1), frame));
        EXPECT_TRUE(frame.codeValid);
        EXPECT_EQ(frame.sourceId, picture.width == 320 ? 1001u : 7u);
        EXPECT_EQ(frame.kind, VIDEO_KIND_CAMERA);
    }
}

}  // namespace
