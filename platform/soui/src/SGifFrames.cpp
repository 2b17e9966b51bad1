#include "SGifFrames.h"

#include <cstring>

// Before giflib, whose disposal macros share the decoder's enum names.
#include "SApngDecoder.h"

#include <gif_lib.h>

namespace SOUI {

namespace {

constexpr size_t kMaxPixelBytes = size_t(256) << 20;

struct GifSource {
    const std::vector<uint8_t>* bytes;
    size_t offset;
};

int ReadGif(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    size_t left = source->bytes->size() - source->offset;
    size_t n = length < 0 ? 0 : std::min(left, static_cast<size_t>(length));
    memcpy(buffer, source->bytes->data() + source->offset, n);
    source->offset += n;
    return static_cast<int>(n);
}

// Calls `visit(x, y)` for each point of the frame's rectangle on the canvas.
template <typename Visit>
void ForEachPoint(const GifImageDesc& d, int sw, int sh, Visit visit) {
    for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
            int cx = d.Left + x, cy = d.Top + y;
            if (cx >= 0 && cy >= 0 && cx < sw && cy < sh) {
                visit(x, y, cx, cy);
            }
        }
    }
}

}  // namespace

bool DecodeGifFrames(const std::vector<uint8_t>& bytes, bool firstOnly, GifFrames& out) {
    GifSource source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, &ReadGif, &error);
    if (!gif) {
        return false;
    }
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SWidth > 0 && gif->SHeight > 0 &&
              gif->SWidth <= SApngDecoder::kMaxSide && gif->SHeight <= SApngDecoder::kMaxSide;
    GifFrames result;
    if (ok) {
        const int sw = gif->SWidth, sh = gif->SHeight;
        const size_t frameBytes = size_t(sw) * size_t(sh) * 4;
        std::vector<uint8_t> canvas(frameBytes, 0);
        const int count = firstOnly ? 1 : gif->ImageCount;
        for (int i = 0; i < count && (i + 1) * frameBytes <= kMaxPixelBytes; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            if (map == nullptr) {
                ok = i > 0;
                break;
            }
            GraphicsControlBlock gcb;
            if (DGifSavedExtensionToGCB(gif, i, &gcb) != GIF_OK) {
                gcb.TransparentColor = NO_TRANSPARENT_COLOR;
                gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
                gcb.DelayTime = 0;
            }
            const GifImageDesc& d = image.ImageDesc;
            std::vector<uint8_t> before;
            if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
                before = canvas;
            }
            ForEachPoint(d, sw, sh, [&](int x, int y, int cx, int cy) {
                int index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
                if (index == gcb.TransparentColor || index >= map->ColorCount) {
                    return;
                }
                uint8_t* p = &canvas[(size_t(cy) * size_t(sw) + size_t(cx)) * 4];
                p[0] = map->Colors[index].Red;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Blue;
                p[3] = 255;
            });
            result.frames.push_back(canvas);
            result.delays.push_back(gcb.DelayTime);
            if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
                ForEachPoint(d, sw, sh, [&](int, int, int cx, int cy) {
                    memset(&canvas[(size_t(cy) * size_t(sw) + size_t(cx)) * 4], 0, 4);
                });
            } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
                canvas.swap(before);
            }
        }
        result.width = sw;
        result.height = sh;
        ok = ok && !result.frames.empty();
    }
    DGifCloseFile(gif, &error);
    if (ok) {
        out = std::move(result);
    }
    return ok;
}

}  // namespace SOUI
