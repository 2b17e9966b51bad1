// A skin as its users hold it: reference-counted, with a size, a number of
// states (frames) and a drawing of one state.
#pragma once

#include "CSize.h"
#include "IObjRef.h"
#include "IRenderTarget.h"
#include "SStringW.h"

namespace SOUI {

struct ISkinObj : public IObjRef {
    virtual CSize GetSkinSize() = 0;
    virtual int GetStates() = 0;
    virtual void DrawByIndex(IRenderTarget* pRT, LPCRECT rcDraw, int iState, BYTE byAlpha = 0xFF) = 0;
    virtual BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) = 0;
};

}  // namespace SOUI
