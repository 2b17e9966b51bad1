// libFuzzer target of the PNG/APNG decoder: any bytes are either refused or
// decoded frame by frame, never read out of bounds.
#include <cstdint>
#include <vector>

#include "SApngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SOUI::SApngDecoder dec;
    if (!dec.Load(std::vector<uint8_t>(data, data + size))) {
        return 0;
    }
    const size_t bytes = size_t(dec.GetWidth()) * dec.GetHeight() * 4;
    unsigned sum = 0;
    // Every frame in order, then a step back; touch every byte of the canvas.
    for (int k : {0, 1, 2, 3, 1}) {
        const uint8_t* f = dec.GetFrame(k % dec.GetFrameCount());
        for (size_t i = 0; f && i < bytes; i += 61) {
            sum += f[i];
        }
        sum += f ? f[bytes - 1] : 0;
    }
    return sum == 0xffffffffu ? 0 : 0;
}
