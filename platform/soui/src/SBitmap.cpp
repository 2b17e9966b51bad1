#include "IBitmap.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "KesWideText.h"
#include "Loglane.h"
// Before giflib, whose disposal macros share the decoder's enum names.
#include "SApngDecoder.h"

#include <gif_lib.h>
#include <turbojpeg.h>

namespace SOUI {

namespace {

bool ReadAll(const std::wstring& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(KesWin32::WideToUtf8(path), std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool DecodePng(std::vector<uint8_t> bytes, int& w, int& h, std::vector<uint8_t>& out) {
    SApngDecoder decoder;
    if (!decoder.Load(std::move(bytes))) {
        return false;
    }
    const uint8_t* frame = decoder.GetFrame(0);
    if (!frame) {
        return false;
    }
    w = decoder.GetWidth();
    h = decoder.GetHeight();
    out.assign(frame, frame + size_t(w) * size_t(h) * 4);
    return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& out) {
    tjhandle handle = tjInitDecompress();
    if (!handle) {
        return false;
    }
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                                  &subsamp, &colorspace) == 0 &&
              width > 0 && height > 0 && width <= SApngDecoder::kMaxSide && height <= SApngDecoder::kMaxSide;
    std::vector<uint8_t> pixels;
    if (ok) {
        pixels.resize(size_t(width) * size_t(height) * 4);
        ok = tjDecompress2(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), width, 0,
                           height, TJPF_RGBA, 0) == 0;
    }
    tjDestroy(handle);
    if (!ok) {
        return false;
    }
    w = width;
    h = height;
    out.swap(pixels);
    return true;
}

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

// The first frame over a transparent canvas of the screen's size.
bool DecodeGif(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& out) {
    GifSource source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, &ReadGif, &error);
    if (!gif) {
        return false;
    }
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SWidth > 0 && gif->SHeight > 0 &&
              gif->SWidth <= SApngDecoder::kMaxSide && gif->SHeight <= SApngDecoder::kMaxSide;
    if (ok) {
        const SavedImage& image = gif->SavedImages[0];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb;
        int transparent = DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK ? gcb.TransparentColor : NO_TRANSPARENT_COLOR;
        ok = map != nullptr;
        if (ok) {
            int sw = gif->SWidth, sh = gif->SHeight;
            std::vector<uint8_t> pixels(size_t(sw) * size_t(sh) * 4, 0);
            const GifImageDesc& d = image.ImageDesc;
            for (int y = 0; y < d.Height; ++y) {
                for (int x = 0; x < d.Width; ++x) {
                    int cx = d.Left + x, cy = d.Top + y;
                    if (cx < 0 || cy < 0 || cx >= sw || cy >= sh) {
                        continue;
                    }
                    int index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
                    if (index == transparent || index >= map->ColorCount) {
                        continue;
                    }
                    uint8_t* p = &pixels[(size_t(cy) * size_t(sw) + size_t(cx)) * 4];
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                    p[3] = 255;
                }
            }
            w = sw;
            h = sh;
            out.swap(pixels);
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

}  // namespace

HRESULT SBitmap::LoadFromFile(const wchar_t* pszFileName) {
    std::wstring path = pszFileName ? pszFileName : L"";
    std::vector<uint8_t> bytes;
    if (path.empty() || !ReadAll(path, bytes) || bytes.size() < 4) {
        return E_FAIL;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    bool ok = false;
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    if (memcmp(bytes.data(), kPng, 4) == 0) {
        ok = DecodePng(bytes, w, h, pixels);
    } else if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
        ok = DecodeJpeg(bytes, w, h, pixels);
    } else if (memcmp(bytes.data(), "GIF8", 4) == 0) {
        ok = DecodeGif(bytes, w, h, pixels);
    }
    if (!ok) {
        Loglane::ErrorLog("SBitmap::LoadFromFile(%s): not a picture that can be read", KesWin32::WideToUtf8(path).c_str());
        return E_FAIL;
    }
    m_width = w;
    m_height = h;
    m_pixels.swap(pixels);
    return S_OK;
}

}  // namespace SOUI
