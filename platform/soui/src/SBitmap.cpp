/*
 * Reads a picture file into memory and decodes it to pixels of four bytes each. The format is
 * picked from the leading bytes of the file, not from its extension, and each decoder fills the
 * same width, height and pixel outputs. For animated files the first frame is used. The bitmap's
 * own members change only after a decoder has succeeded.
 */
#include "IBitmap.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "KesWideText.h"
#include "Loglane.h"
#include "SApngDecoder.h"
#include "SGifFrames.h"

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

// Takes the bytes by value because the decoder is given them by move. The frame is copied out
// since the decoder that supplied it is destroyed on return.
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
    // The header is read first so that the size is known and bounded before memory is reserved. A
    // 100 by 50 picture then needs 100 * 50 * 4 = 20000 bytes.
    bool ok = tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width,
                                  &height, &subsamp, &colorspace) == 0 &&
              width > 0 && height > 0 && width <= SApngDecoder::kMaxSide && height <= SApngDecoder::kMaxSide;
    std::vector<uint8_t> pixels;
    if (ok) {
        pixels.resize(size_t(width) * size_t(height) * 4);
        ok = tjDecompress2(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(),
                           width, 0, height, TJPF_RGBA, 0) == 0;
    }
    // Reached on success and on failure alike, so the handle is released exactly once.
    tjDestroy(handle);
    if (!ok) {
        return false;
    }
    w = width;
    h = height;
    out.swap(pixels);
    return true;
}

// The first frame over a transparent canvas of the screen's size.
bool DecodeGif(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& out) {
    GifFrames gif;
    if (!DecodeGifFrames(bytes, true, gif)) {
        return false;
    }
    w = gif.width;
    h = gif.height;
    out.swap(gif.frames[0]);
    return true;
}

}  // namespace

HRESULT SBitmap::LoadFromFile(const wchar_t* pszFileName) {
    std::wstring path = pszFileName ? pszFileName : L"";
    std::vector<uint8_t> bytes;
    // The signature checks below read up to four bytes, so a shorter file is turned away first.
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
        Loglane::ErrorLog("SBitmap::LoadFromFile(%s): not a picture that can be read",
                          KesWin32::WideToUtf8(path).c_str());
        return E_FAIL;
    }
    // A failed load returns before this point, which leaves an earlier picture and its size
    // untouched.
    m_width = w;
    m_height = h;
    m_pixels.swap(pixels);
    return S_OK;
}

}  // namespace SOUI
