// A picture in memory, made by the render factory and filled from a file.
// Pixels are RGBA8 with straight alpha, rows top-down.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

#include "IObjRef.h"
#include "TObjRefImpl.h"

namespace SOUI {

struct IBitmap : public IObjRef {
    // PNG (an animated PNG gives its first frame), JPEG and GIF (its first
    // frame). S_OK, or E_FAIL for a file that is missing, of another kind or
    // damaged; a failed load leaves the bitmap as it was.
    virtual HRESULT LoadFromFile(const wchar_t* pszFileName) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Null while nothing is loaded.
    virtual const uint8_t* GetPixelBits() const = 0;
};

// The headless bitmap; the render factory hands these out.
class SBitmap : public TObjRefImpl<IBitmap> {
public:
    HRESULT LoadFromFile(const wchar_t* pszFileName) override;
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    const uint8_t* GetPixelBits() const override { return m_pixels.empty() ? nullptr : m_pixels.data(); }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};

}  // namespace SOUI
