// An animated picture control. A GIF file is decoded whole, its frames
// composed as the file says; in APNG mode the control makes an "apng" skin
// of the file (smooth scaling). Either way the frames advance by their
// delays on the control's own window timer.
#pragma once

#include <memory>

#include "SAutoRefPtr.h"
#include "SSkinAPNG.h"
#include "SWindow.h"

namespace SOUI {

class SGifPlayer : public SWindow {
    SOUI_CLASS_NAME(SGifPlayer, SWindow, L"gifplayer")
public:
    enum { TIMER_NEXT_FRAME = 1 };

    // Loads and starts a GIF; FALSE (nothing shown, logged) when the file
    // cannot be read as one.
    BOOL PlayGifFile(const wchar_t* path);
    const SStringW& GetGifFile() const { return m_strFile; }
    BOOL IsGifMode() const { return m_gif != nullptr; }

    // Loads and starts the animation; FALSE (nothing shown) when the file
    // cannot be read as a PNG or APNG.
    BOOL PlayAPNGFile(const wchar_t* path);
    // Stops the animation and drops the picture.
    void Stop();
    BOOL IsAPNGMode() const { return m_aniSkin != nullptr; }
    SSkinAPNG* GetAniSkin() const { return m_aniSkin; }
    int GetCurFrame() const { return m_iCurFrame; }
    int GetFrameCount() const;

    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

private:
    struct GifAnimation;

    void _ArmNextFrame();
    // Delay of the current frame in ms, or -1 when there is nothing to advance.
    int _CurrentDelayMs() const;

    SStringW m_strFile;
    SAutoRefPtr<SSkinAPNG> m_aniSkin;
    std::shared_ptr<GifAnimation> m_gif;
    int m_iCurFrame = 0;
};

}  // namespace SOUI
