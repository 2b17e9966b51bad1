// One queued camera frame of the face worker.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct FaceItem {
    std::wstring jpegPath;
    // Y plane, then U, then V; the chroma planes are (width / 2) x (height / 2).
    std::unique_ptr<unsigned char[]> frame;
    size_t frameSize = 0;
    int quality = 0;
    int width = 0;
    int height = 0;
};
