// An animated PNG skin ("apng"): the frames of a PNG or APNG file, decoded in
// order as they are drawn. A plain PNG is a skin of one frame.
#pragma once

#include <memory>

#include "ISkinObj.h"
#include "SApngDecoder.h"
#include "SSkinObjBase.h"
#include "TObjRefImpl.h"

namespace SOUI {

class SSkinAPNG : public SSkinObjBase, public TObjRefImpl<ISkinObj> {
    SOUI_CLASS_NAME(SSkinAPNG, SSkinObjBase, L"apng")
public:
    SSkinAPNG();
    ~SSkinAPNG() override;

    // Loads the file (its structure and frame 0 checked): the number of
    // frames, 0 when it cannot be loaded (logged).
    int LoadFromFile(const wchar_t* pszFileName);
    // Delay of a frame in units of 10 ms, rounded; -1 for an image of fewer
    // than 2 frames or an index out of range.
    int GetFrameDelay(int iFrame) const;

    // ---- ISkinObj
    CSize GetSkinSize() override;
    int GetStates() override;
    void DrawByIndex(IRenderTarget* pRT, LPCRECT rcDraw, int iState, BYTE byAlpha = 0xFF) override;
    // "filterLevel": "high" or "medium" scale smoothly, "low" or "none" by
    // the nearest pixel.
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;
    bool IsHighFilter() const { return m_bHighFilter; }

private:
    std::unique_ptr<SApngDecoder> m_decoder;
    bool m_bHighFilter = false;
};

}  // namespace SOUI
