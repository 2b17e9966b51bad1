// An animated picture control. A GIF file only keeps its name here; in APNG
// mode the control makes an "apng" skin of the file (smooth scaling) and
// advances its frames by their delays on its own window timer.
#pragma once

#include "SAutoRefPtr.h"
#include "SSkinAPNG.h"
#include "SWindow.h"

namespace SOUI {

class SGifPlayer : public SWindow {
    SOUI_CLASS_NAME(SGifPlayer, SWindow, L"gifplayer")
public:
    enum { TIMER_NEXT_FRAME = 1 };

    BOOL PlayGifFile(const wchar_t* path) {
        m_strFile = path ? path : L"";
        return !m_strFile.empty();
    }
    const SStringW& GetGifFile() const { return m_strFile; }

    // Loads and starts the animation; FALSE (nothing shown) when the file
    // cannot be read as a PNG or APNG.
    BOOL PlayAPNGFile(const wchar_t* path);
    // Stops the animation and drops the picture.
    void Stop();
    BOOL IsAPNGMode() const { return m_aniSkin != nullptr; }
    SSkinAPNG* GetAniSkin() const { return m_aniSkin; }
    int GetCurFrame() const { return m_iCurFrame; }

    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

private:
    void _ArmNextFrame();

    SStringW m_strFile;
    SAutoRefPtr<SSkinAPNG> m_aniSkin;
    int m_iCurFrame = 0;
};

}  // namespace SOUI
