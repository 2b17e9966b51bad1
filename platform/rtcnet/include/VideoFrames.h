// Video frames on the wire: a small header and a JPEG. Synthetic pictures
// carry a block code (a 32-bit source id and the source kind) along their
// top edge that survives JPEG, so a receiver can tell whose picture it
// renders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KesRtcNet {

enum EVideoKind : uint8_t { VIDEO_KIND_CAMERA = 0, VIDEO_KIND_SCREEN = 1, VIDEO_KIND_FILE = 2 };

const char* VideoKindName(int kind);  // "camera", "screen", "file"

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};

struct DecodedFrame {
    Picture picture;
    uint32_t headerSourceId = 0;
    uint8_t headerKind = 0;
    uint32_t sequence = 0;
    // Read back from the picture's block code (0 and the header's kind for
    // a file's picture, which has none).
    uint32_t sourceId = 0;
    int kind = 0;
    bool codeValid = false;
};

// A moving picture with the block code, the id, the person's name (when
// given) and the time of day written on it, so that a picture of the class
// tells who is who.
Picture DrawCameraPicture(int width, int height, uint32_t sourceId, uint32_t frameIndex,
                          const std::string& person = std::string());
// The desktop's rectangle (left, top, width, height) scaled to the target
// size, with the block code.
Picture DrawScreenPicture(int targetWidth, int targetHeight, int left, int top, int width, int height,
                          uint32_t sourceId);
void DrawBlockCode(Picture& picture, uint32_t sourceId, uint8_t kind);
// The same code once more, for pictures of the screen where the top edge of
// a video may be covered: a row of kScreenCodeBlocks equal blocks across the
// whole width at kScreenCodeTopPercent of the height, red at both ends (so a
// reader finds where the picture starts and ends however it was scaled),
// then the 40 bits (the source id, then the kind) black and white.
constexpr int kScreenCodeBlocks = 42;
constexpr int kScreenCodeTopPercent = 62;
void DrawScreenCode(Picture& picture, uint32_t sourceId, uint8_t kind);
bool ReadBlockCode(const Picture& picture, uint32_t& sourceId, uint8_t& kind);

// Header plus JPEG (quality 80). Empty when encoding failed.
std::string EncodeFrame(const Picture& picture, uint32_t sourceId, uint8_t kind, uint32_t sequence);
// A JPEG file's bytes sent as they are; its size comes from its header.
std::string WrapJpeg(const std::string& jpeg, uint32_t sourceId, uint8_t kind, uint32_t sequence);
// False for a bad header, a cut or corrupt JPEG or sizes that disagree;
// nothing is read past the payload.
bool DecodeFrame(const std::string& payload, DecodedFrame& frame);

}  // namespace KesRtcNet
