// An animated picture control. Its layout names its animation as a skin
// ("skin": a "gif" skin of the skin pool); a GIF file played with
// PlayGifFile, or an APNG with PlayAPNGFile (an "apng" skin of the file,
// smooth scaling), takes its place. The frames advance by their delays on
// the control's own window timer while the control is visible; hidden, it
// rests and goes on when it is shown again.
#pragma once

#include <memory>

#include "SAutoRefPtr.h"
#include "SSkinAPNG.h"
#include "SSkinGif.h"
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
    // Stops the animation and drops a played file; the layout's skin stays,
    // still at its first frame, until Start.
    void Stop();
    // Starts the animation shown (again), from where it stands.
    void Start();
    BOOL IsPlaying() const { return m_bPlaying; }
    BOOL IsAPNGMode() const { return m_aniSkin != nullptr; }
    SSkinAPNG* GetAniSkin() const { return m_aniSkin; }
    // The layout's animation (null when its skin names none that loads).
    SSkinGif* GetGifSkin() const { return m_skinGif; }
    int GetCurFrame() const { return m_iCurFrame; }
    int GetFrameCount() const;

    // "skin": the animation's skin, loaded from the skin pool and started.
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

private:
    struct GifAnimation;

    void _LoadSkin(const SStringW& name);
    void _ArmNextFrame();
    // Delay of the current frame in ms, or -1 when there is nothing to advance.
    int _CurrentDelayMs() const;
    void _Paint(IRenderTarget* rt);

    SStringW m_strFile;
    SAutoRefPtr<SSkinAPNG> m_aniSkin;
    std::shared_ptr<GifAnimation> m_gif;
    SAutoRefPtr<SSkinGif> m_skinGif;
    int m_iCurFrame = 0;
    BOOL m_bPlaying = FALSE;
};

}  // namespace SOUI
