/*
 * Draws the frames of an animated PNG as the states of a skin. LoadFromFile hands the file to an
 * SApngDecoder, and the other methods answer from it. Before a successful load they report size
 * zero, no states and delay -1, and draw nothing.
 */
#include "SSkinAPNG.h"

#include "KesWideText.h"
#include "Loglane.h"

namespace SOUI {

SSkinAPNG::SSkinAPNG() = default;
SSkinAPNG::~SSkinAPNG() = default;

int SSkinAPNG::LoadFromFile(const wchar_t* pszFileName) {
    // Decoding goes into a fresh decoder that replaces m_decoder only on success, so a failed load
    // keeps the previous picture.
    auto decoder = std::make_unique<SApngDecoder>();
    const std::wstring path = pszFileName ? pszFileName : L"";
    if (!decoder->LoadFile(path)) {
        Loglane::ErrorLog("SSkinAPNG::LoadFromFile(%s): %s", KesWin32::WideToUtf8(path).c_str(),
                          decoder->GetError().c_str());
        return 0;
    }
    // A warning is logged but does not stop the load.
    if (!decoder->GetWarning().empty()) {
        Loglane::ErrorLog("SSkinAPNG::LoadFromFile(%s): %s", KesWin32::WideToUtf8(path).c_str(),
                          decoder->GetWarning().c_str());
    }
    m_decoder = std::move(decoder);
    return m_decoder->GetFrameCount();
}

int SSkinAPNG::GetFrameDelay(int iFrame) const {
    // A single frame has no delay to wait for, so it gets -1 just like a bad index.
    if (!m_decoder || m_decoder->GetFrameCount() < 2 || iFrame < 0 || iFrame >= m_decoder->GetFrameCount()) {
        return -1;
    }
    const SApngDecoder::Frame& f = m_decoder->GetFrameInfo(iFrame);
    // Turns the fraction of a second into hundredths, rounded to the nearest. For 1/30 this is
    // (200 + 30) / 60 = 3, and for 1/40 it is (200 + 40) / 80 = 3. The 64-bit products cannot
    // overflow.
    return static_cast<int>((uint64_t(f.delayNum) * 200 + f.delayDen) / (uint64_t(f.delayDen) * 2));
}

CSize SSkinAPNG::GetSkinSize() {
    return m_decoder ? CSize(m_decoder->GetWidth(), m_decoder->GetHeight()) : CSize(0, 0);
}

int SSkinAPNG::GetStates() {
    return m_decoder ? m_decoder->GetFrameCount() : 0;
}

void SSkinAPNG::DrawByIndex(IRenderTarget* pRT, LPCRECT rcDraw, int iState, BYTE byAlpha) {
    if (!pRT || !rcDraw || !m_decoder) {
        return;
    }
    const uint8_t* pixels = m_decoder->GetFrame(iState);
    if (!pixels) {
        return;
    }
    pRT->DrawBitmapEx(*rcDraw, pixels, m_decoder->GetWidth(), m_decoder->GetHeight(), byAlpha, m_bHighFilter);
}

BOOL SSkinAPNG::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name == L"filterLevel") {
        SStringW v(value);
        v.MakeLower();
        m_bHighFilter = v == L"high" || v == L"medium";
        return TRUE;
    }
    return SSkinObjBase::SetAttribute(name, value, bLoading);
}

}  // namespace SOUI
