// The frames of a GIF picture, each composed over the ones before it as the
// picture's disposal methods say, in RGBA of the picture's full size.
#pragma once

#include <cstdint>
#include <vector>

namespace SOUI {

struct GifFrames {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> frames;
    // Per frame, in units of 10 ms, as the file gives it.
    std::vector<int> delays;
};

// Decodes every frame (only the first when `firstOnly`); false for bytes
// that are no GIF or a picture of no frame or of a side over 4096. Frames
// past 256 MiB of pixels are left out, so a long animation cannot take the
// memory of the program.
bool DecodeGifFrames(const std::vector<uint8_t>& bytes, bool firstOnly, GifFrames& out);

}  // namespace SOUI
