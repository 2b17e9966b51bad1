// The hand-over of frames from the network thread to the media thread: in
// arrival order, every frame of a burst while the decoder keeps up, a
// stream's oldest frames giving way when it does not, and a dropped stream
// leaving nothing behind.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "CEventLines.h"
#include "CVideoReceiver.h"
#include "VideoFrames.h"

using namespace KesRtcNet;

namespace {

std::string Frame(uint32_t sequence) {
    return EncodeFrame(DrawCameraPicture(64, 48, 7, sequence), 7, VIDEO_KIND_CAMERA, sequence);
}

}  // namespace

TEST(VideoReceiverTest, AStreamKeepsItsNewestFramesWhileTheDecoderIsBusyAndADroppedStreamNone) {
    kestest::CEventLines lines;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    CVideoReceiver receiver([&](const std::string& stream, const DecodedFrame& frame) {
        lines.Add(stream + " " + std::to_string(frame.sequence));
        if (frame.sequence == 1) {
            open.wait();  // the decoder is busy with the first frame
        }
    });
    receiver.Push("a", Frame(1));
    ASSERT_TRUE(lines.WaitFor("a 1"));
    // Two frames more than a stream holds: its two oldest give way.
    const uint32_t last = 3 + CVideoReceiver::kFramesPerStream;
    for (uint32_t sequence = 2; sequence <= last; ++sequence) {
        receiver.Push("a", Frame(sequence));
    }
    receiver.Push("b", Frame(20));
    receiver.Push("c", Frame(30));
    receiver.Drop("c");
    gate.set_value();
    ASSERT_TRUE(lines.WaitFor("b 20")) << lines.AllText();
    std::vector<std::string> expected = {"a 1"};
    for (uint32_t sequence = 4; sequence <= last; ++sequence) {
        expected.push_back("a " + std::to_string(sequence));
    }
    expected.push_back("b 20");
    EXPECT_EQ(lines.Lines(), expected);

    // Keeping up: a burst of one stream arrives whole.
    for (uint32_t sequence = 40; sequence < 40 + CVideoReceiver::kFramesPerStream; ++sequence) {
        receiver.Push("d", Frame(sequence));
    }
    ASSERT_TRUE(lines.WaitFor("d " + std::to_string(39 + CVideoReceiver::kFramesPerStream)))
        << lines.AllText();
    EXPECT_EQ(lines.CountPrefix("d "), CVideoReceiver::kFramesPerStream);
    receiver.Stop();
    EXPECT_EQ(lines.CountPrefix("c "), 0);
}
