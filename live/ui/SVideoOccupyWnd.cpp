/*
 * Draws a tile's placeholder by switching named children of one included layout on and off.
 * OnCreate builds the children and keeps their pointers, and SetStatus maps a kind number to the
 * set that is visible. ShowStatus and ShowHoverStatus feed it from the shared m_statusInfo, which
 * has to be filled beforehand. Mouse hover and leave on the status children go up to the wrapping
 * tile. Two parsers for attribute text sit here too.
 */
#include "SVideoOccupyWnd.h"

#include <cwchar>
#include <cwctype>

#include "SApplication.h"
#include "SEvents.h"
#include "SGifPlayer.h"
#include "SVideoWrapWnd.h"

namespace KESTRIN {

// Leading blanks are dropped by hand because the 0x test looks at the first two characters. "
// 0x1F" gives 31, "12px" gives 12, and "010" gives 10 since octal is not tried; text without a
// leading number gives 0.
int ParseTileInt(const SOUI::SStringW& value) {
    std::wstring text = value.c_str();
    size_t start = 0;
    while (start < text.size() && iswspace(text[start]))
        ++start;
    text = text.substr(start);
    int base = 10;
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
    }
    wchar_t* end = nullptr;
    long parsed = wcstol(text.c_str(), &end, base);
    if (end == text.c_str()) {
        return 0;
    }
    return static_cast<int>(parsed);
}

// Any text but "0" or "false", in whatever letter case, counts as 1, the empty text included.
// Blanks are not trimmed, so " 0" is 1 as well.
int ParseRenderSide(const SOUI::SStringW& value) {
    std::wstring text = value.c_str();
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return (text == L"0" || text == L"false") ? 0 : 1;
}

BOOL SVideoOccupyWnd::SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value, BOOL bLoading) {
    if (name == L"index") {
        m_nIndex = ParseTileInt(value);
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

int SVideoOccupyWnd::OnCreate(LPVOID) {
    CreateChildren(L"<include src=\"LAYOUT:PAGE_VIDEOSTATUS\" />");
    m_pNoStudentStatus = FindChildByName(L"noStudentStatus");
    m_pLiveStatus = FindChildByName(L"liveStatus");
    m_pTextDescription = FindChildByName(L"textDescription");
    m_pFocusWnd = FindChildByName(L"focusWnd");
    m_pGifShare = FindChildByName(L"gifShare");
    m_pWatchCode = FindChildByName(L"watchCode");
    m_pLiveVideoStatus = FindChildByName(L"liveVideoStatus");
    m_pGifVideoStatus = FindChildByName(L"gifVideoStatus");
    m_pTextDescription2 = FindChildByName(L"textDescription2");
    // Index 3 picks skin_bkg_student3; index 0 keeps the skin from the layout. The index has to be
    // set before creation, as the skin is chosen only here.
    if (m_nIndex != 0 && m_pNoStudentStatus != nullptr) {
        // One empty-seat picture per student place.
        m_pNoStudentStatus->SetAttribute(L"skin", SOUI::SStringW::Fmt(L"skin_bkg_student%d", m_nIndex));
    }
    for (SOUI::SWindow* status : {m_pLiveStatus, m_pLiveVideoStatus}) {
        if (status != nullptr) {
            status->subscribeEvent(SOUI::EVT_MOUSE_HOVER,
                                   SOUI::Subscriber(&SVideoOccupyWnd::_OnStatusHover, this));
            status->subscribeEvent(SOUI::EVT_MOUSE_LEAVE,
                                   SOUI::Subscriber(&SVideoOccupyWnd::_OnStatusLeave, this));
        }
    }
    return 0;
}

bool SVideoOccupyWnd::_OnStatusHover(SOUI::EventArgs*) {
    if (m_pWrapWnd != nullptr) {
        m_pWrapWnd->SSendMessage(WM_MOUSEHOVER, 0, 0);
    }
    return true;
}

bool SVideoOccupyWnd::_OnStatusLeave(SOUI::EventArgs*) {
    if (m_pWrapWnd != nullptr) {
        m_pWrapWnd->SSendMessage(WM_MOUSELEAVE, 0, 0);
    }
    return true;
}

void SVideoOccupyWnd::_Show(SOUI::SWindow* wnd, bool show) {
    if (wnd != nullptr) {
        wnd->SetVisible(show ? TRUE : FALSE, TRUE);
    }
}

void SVideoOccupyWnd::PlayVideoStatus(bool play) {
    auto* gif = SOUI::sobj_cast<SOUI::SGifPlayer>(m_pGifVideoStatus);
    if (gif == nullptr) {
        return;
    }
    // Start is skipped while the animation runs, so repeated refreshes do not call it again
    // mid-play.
    if (!play) {
        gif->Stop();
    } else if (!gif->IsPlaying()) {
        gif->Start();
    }
}

// Kinds 3 and 4 share the liveStatus panel and differ in the child shown: watchCode for 3,
// gifShare for 4. An unknown kind leaves the children as they were, yet the window is still made
// visible at the end.
void SVideoOccupyWnd::SetStatus(int kind, int flag, const wchar_t* text) {
    // The roles name their texts as resources ("@string/..."): the person
    // reads the text, not its name.
    const SOUI::SStringW resolved = SOUI::SApplication::ResolveText(text != nullptr ? text : L"");
    const wchar_t* shown = resolved.c_str();
    switch (kind) {
        case 0:
            _Show(m_pNoStudentStatus, true);
            _Show(m_pFocusWnd, false);
            _Show(m_pLiveStatus, false);
            _Show(m_pLiveVideoStatus, false);
            break;
        case 1:
        case 2:
            _Show(m_pNoStudentStatus, false);
            _Show(m_pFocusWnd, flag != 0);
            _Show(m_pLiveStatus, false);
            _Show(m_pLiveVideoStatus, kind == 2);
            if (kind == 2 && m_pTextDescription2 != nullptr) {
                m_pTextDescription2->SetWindowText(shown);
            }
            break;
        case 3:
        case 4:
            _Show(m_pNoStudentStatus, false);
            _Show(m_pFocusWnd, false);
            _Show(m_pLiveStatus, true);
            _Show(m_pGifShare, kind == 4);
            _Show(m_pWatchCode, kind == 3);
            _Show(m_pLiveVideoStatus, false);
            if (m_pTextDescription != nullptr) {
                m_pTextDescription->SetWindowText(shown);
            }
            break;
        default:
            break;
    }
    // Kind 1 without the flag shows none of the panels, so the whole window goes; with the flag it
    // stays to carry focusWnd.
    SetVisible((kind == 1 && flag == 0) ? FALSE : TRUE, TRUE);
}

// Passes flag 0 whatever the info holds, so a kind 1 placeholder is hidden outside hover and
// focusWnd stays off.
void SVideoOccupyWnd::ShowStatus() {
    SetStatus(m_statusInfo.kind, 0, m_statusInfo.text.c_str());
}

void SVideoOccupyWnd::ShowHoverStatus() {
    SetStatus(m_statusInfo.kind, m_statusInfo.flag, L"");
}

}  // namespace KESTRIN
