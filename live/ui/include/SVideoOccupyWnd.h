// The placeholder of a render-side tile: a status picture and text where the
// tile has no video to show. It lies beside its tile in the grid's column and
// never moves; hovering its status texts counts as hovering the tile.
#pragma once

#include "LiveStatusInfo.h"
#include "SWindow.h"

namespace KESTRIN {

class SVideoWrapWnd;

class SVideoOccupyWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SVideoOccupyWnd, SOUI::SWindow, L"videoOccupyWnd")
public:
    SVideoOccupyWnd() = default;

    // kind 0..4 (see LiveStatusInfo); a missing child is skipped.
    void SetStatus(int kind, int flag, const wchar_t* text);
    // The record's kind and text, the focus frame off.
    void ShowStatus();
    // The record's kind and flag, the text cleared.
    void ShowHoverStatus();
    // The video status animation plays, or stands on its first frame.
    void PlayVideoStatus(bool play);
    void SetWrapWnd(SVideoWrapWnd* tile) { m_pWrapWnd = tile; }
    SVideoWrapWnd* GetWrapWnd() const { return m_pWrapWnd; }
    LiveStatusInfo* GetStatusInfo() { return &m_statusInfo; }
    int GetIndex() const { return m_nIndex; }

    BOOL SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                      BOOL bLoading = FALSE) override;

protected:
    int OnCreate(LPVOID) override;

private:
    bool _OnStatusHover(SOUI::EventArgs* evt);
    bool _OnStatusLeave(SOUI::EventArgs* evt);
    static void _Show(SOUI::SWindow* wnd, bool show);

    LiveStatusInfo m_statusInfo;
    int m_nIndex = 0;
    SVideoWrapWnd* m_pWrapWnd = nullptr;
    SOUI::SWindow* m_pNoStudentStatus = nullptr;
    SOUI::SWindow* m_pLiveStatus = nullptr;
    SOUI::SWindow* m_pTextDescription = nullptr;
    SOUI::SWindow* m_pFocusWnd = nullptr;
    SOUI::SWindow* m_pGifShare = nullptr;
    SOUI::SWindow* m_pWatchCode = nullptr;
    SOUI::SWindow* m_pLiveVideoStatus = nullptr;
    SOUI::SWindow* m_pGifVideoStatus = nullptr;
    SOUI::SWindow* m_pTextDescription2 = nullptr;
};

// An integer attribute: decimal, or hexadecimal with "0x"; other text is 0.
int ParseTileInt(const SOUI::SStringW& value);
// The "render" attribute: "0" and "false" (any case) mean the control side.
int ParseRenderSide(const SOUI::SStringW& value);

}  // namespace KESTRIN
