// A GIF skin ("gif", declared in the skin pool as <gif name="..." src="GIF:..."/>):
// every frame of a GIF, composed as the file says. Its states are its
// frames; a gif player animates them by their delays.
#pragma once

#include <memory>
#include <string>

#include "ISkinObj.h"
#include "SSkinObjBase.h"
#include "TObjRefImpl.h"

namespace SOUI {

class SSkinGif : public SSkinObjBase, public TObjRefImpl<ISkinObj> {
    SOUI_CLASS_NAME(SSkinGif, SSkinObjBase, L"gif")
public:
    SSkinGif();
    ~SSkinGif() override;

    // Decodes the bytes of a GIF: the number of frames, 0 (and the skin
    // left as it was) when they are no GIF.
    int LoadFromMemory(const std::string& bytes);
    // Delay of a frame in units of 10 ms as the file gives it; -1 for an
    // image of fewer than 2 frames or an index out of range.
    int GetFrameDelay(int iFrame) const;

    // ---- ISkinObj
    CSize GetSkinSize() override;
    int GetStates() override;
    // Draws the frame scaled smoothly into rcDraw (stretched, as the skins
    // draw); a frame out of range draws nothing.
    void DrawByIndex(IRenderTarget* pRT, LPCRECT rcDraw, int iState, BYTE byAlpha = 0xFF) override;
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override {
        return SSkinObjBase::SetAttribute(name, value, bLoading);
    }

private:
    struct Frames;
    std::shared_ptr<const Frames> m_frames;
};

}  // namespace SOUI
