/*
 * Runs one tile in either of two roles, chosen by the render attribute: the render side holds the
 * native video window and the placeholder, the control side holds the control bar. Bind pairs two
 * such tiles, so that hover and leave on the video reach the bar of its partner. The role logic
 * decides visibility, hover and status from the m_pUser and m_nMode that the tile passes in.
 * Attributes have to be set before OnCreate, which builds the child for the role.
 */
#include "SVideoWrapWnd.h"
#include "LiveAccess.h"

#include "CMediaEngineHolder.h"
#include "CPopupVideoViewDlg.h"
#include "CUILogic.h"
#include "SEvents.h"
#include "SRealWnd.h"
#include "SVideoControlWnd.h"
#include "SVideoOccupyWnd.h"
#include "SVideoRenderWnd.h"
#include "VideoUiAccess.h"

namespace KESTRIN {

namespace {
// The tile's content is inset 2dp on every side.
const wchar_t kContentPos[] = L"2dp,2dp,-2dp,-2dp";
}  // namespace

SVideoWrapWnd::~SVideoWrapWnd() {
    delete m_pPopup;
}

// OnCreate copies index and videoType into the control bar's markup, and a later change is not
// passed on from here. Handled names still go on to the base class.
BOOL SVideoWrapWnd::SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value, BOOL bLoading) {
    if (name == L"render") {
        SetRenderSide(ParseRenderSide(value));
    } else if (name == L"videoType") {
        m_nVideoType = ParseTileInt(value);
    } else if (name == L"index") {
        m_nIndex = ParseTileInt(value);
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

int SVideoWrapWnd::OnCreate(LPVOID) {
    if (IsRenderSide()) {
        SOUI::SStringW xml = SOUI::SStringW::Fmt(
            L"<realwnd name=\"videoRender\" pos=\"%s\" focusable=\"0\" wndclass=\"CRealWndDlg_LIVEVIDEO\" "
            L"wndname=\"mainWindow\" />",
            kContentPos);
        // The created child is only a holder; the native window is taken from its data. The static
        // cast relies on the window class named in the markup being built as an SVideoRenderWnd.
        auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(CreateChildren(xml.c_str()));
        m_pRender = real != nullptr ? static_cast<SVideoRenderWnd*>(real->GetData()) : nullptr;
        if (m_pRender != nullptr) {
            m_pRender->subscribeEvent(SOUI::EVT_SWND_CLICK,
                                      SOUI::Subscriber(&SVideoWrapWnd::OnRenderViewEvent, this));
            m_pRender->SetWrapWnd(this);
        }
    } else {
        SOUI::SStringW xml = SOUI::SStringW::Fmt(
            L"<liveVideoControl index=\"%d\" name=\"videoControl\" pos=\"%s\" videoType=\"%d\" "
            L"trackMouseEvent=\"1\"/>",
            m_nIndex, kContentPos, m_nVideoType);
        m_pControl = SOUI::sobj_cast<SVideoControlWnd>(CreateChildren(xml.c_str()));
    }
    return 0;
}

void SVideoWrapWnd::OnDestroy() {
    // A popped-out video comes home first, so that it goes with its real
    // window, not with the pop-up.
    if (m_pPopup != nullptr) {
        if (auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(FindChildByName(L"videoRender"))) {
            if (m_pPopup->HasVideo()) {
                m_pPopup->RestoreVideo(real);
            }
        }
        m_pPopup->DestroyWindow();
    }
    // The native window keeps a plain pointer to this tile and tests it before sending hover or
    // leave. Clearing it keeps late mouse messages from reaching a destroyed tile.
    if (m_pRender != nullptr) {
        m_pRender->SetWrapWnd(nullptr);
    }
}

bool SVideoWrapWnd::OnRenderViewEvent(SOUI::EventArgs*) {
    // A click on a sharing student's small video enlarges it.
    if (m_nVideoType == 2 && m_pUser && m_pUser->IsSharing() && m_nMode == 0) {
        if (CUILogic* logic = LiveRoleLogic()) {
            logic->OnNormalCommand(6, m_pUser->GetUid(), 0);
        }
    }
    return true;
}

// Stores the user and hands it to the bar, but calls neither SetupVideo nor Refresh; the caller
// runs those for the video and the visibility to follow.
void SVideoWrapWnd::SetUser(CAgoraUser* user) {
    m_pUser = user;
    if (m_pControl != nullptr) {
        m_pControl->SetUser(user);
    }
}

// A tile without a user answers 0.
int SVideoWrapWnd::GetUid() const {
    return m_pUser ? m_pUser->GetUid() : 0;
}

// Needs both the user and the render window, so a call before OnCreate or SetUser has no effect.
void SVideoWrapWnd::SetupVideo() {
    if (!IsRenderSide() || !m_pUser || m_pRender == nullptr) {
        return;
    }
    uint32_t uid = static_cast<uint32_t>(m_pUser->GetUid());
    if (m_pUser->GetUid() == VideoOwnUid()) {
        CMediaEngineHolder::GetInstance()->SetupLocalVideo(uid, m_pRender->m_hWnd);
    } else {
        CMediaEngineHolder::GetInstance()->SetupRemoteVideo(uid, m_pRender->m_hWnd);
    }
}

// Without role logic the visibility stays as it was, but the placeholder or the bar is refreshed
// all the same. The two sides ask different questions, so a video can be visible while its bar is
// not.
void SVideoWrapWnd::Refresh() {
    CUILogic* logic = LiveRoleLogic();
    if (IsRenderSide()) {
        if (logic != nullptr) {
            SetVisible(logic->QueryVideoVisible(m_pUser, m_nMode) != 0 ? TRUE : FALSE, TRUE);
        }
        UpdatePlaceholder(false);
    } else {
        if (logic != nullptr) {
            SetVisible(logic->QueryControlVisible(m_pUser, m_nMode) != 0 ? TRUE : FALSE, TRUE);
        }
        if (m_pControl != nullptr) {
            m_pControl->Refresh();
        }
    }
}

void SVideoWrapWnd::SetMode(int mode) {
    // Stored first because UpdatePlaceholder reads m_nMode. Without a user the mode is kept but no
    // stream is requested.
    m_nMode = mode;
    if (IsRenderSide()) {
        if (m_pUser) {
            // The big stream only while the tile is enlarged alone.
            CMediaEngineHolder::GetInstance()->SetRemoteVideoStreamType(
                static_cast<uint32_t>(m_pUser->GetUid()), mode == 2);
        }
        UpdatePlaceholder(false);
    } else if (m_pControl != nullptr) {
        m_pControl->SetMode(mode);
    }
}

void SVideoWrapWnd::PopOut(bool on) {
    if (!IsRenderSide() || !m_pUser) {
        return;
    }
    // Built on first use and kept for later calls. The tile owns it: OnDestroy closes the window
    // and the destructor frees the object.
    if (m_pPopup == nullptr) {
        m_pPopup = new CPopupVideoViewDlg();
        m_pPopup->Create(nullptr, CW_USEDEFAULT, 0, 0, 0);
        // Windows sends this message only for windows made by its dialog manager, so it is sent by
        // hand after a plain Create.
        m_pPopup->SendMessage(WM_INITDIALOG, 0, 0);
        m_pPopup->SetUid(m_pUser->GetUid());
    }
    auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(FindChildByName(L"videoRender"));
    if (on) {
        int width = 0;
        int height = 0;
        m_pUser->GetVideoSize(width, height);
        m_pPopup->PopupVideo(real, width, height);
    } else {
        m_pPopup->RestoreVideo(real);
    }
    CMediaEngineHolder::GetInstance()->SetRemoteVideoStreamType(static_cast<uint32_t>(m_pUser->GetUid()), on);
}

void SVideoWrapWnd::UpdatePlaceholder(bool hover) {
    if (!IsRenderSide() || m_pOccupy == nullptr) {
        return;
    }
    // The logic is handed the placeholder's own status info, which the show calls below read, so
    // this step comes first. Without logic the last status is shown again.
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->GetUserLiveStatus(m_pUser, m_nMode, m_nVideoType, m_pOccupy->GetStatusInfo());
    }
    if (hover) {
        m_pOccupy->ShowHoverStatus();
    } else {
        m_pOccupy->ShowStatus();
    }
    // The video status animation plays while the seat waits for its person;
    // a person's closed camera is a state, not a wait, and its picture
    // stands still (an idle classroom repaints nothing).
    m_pOccupy->PlayVideoStatus(m_pUser == nullptr);
}

// On the render side m_pControl is null, so this and the similar forwarding methods below do
// nothing there.
void SVideoWrapWnd::UpdateAllButtons() {
    if (m_pControl != nullptr)
        m_pControl->UpdateButtons();
}

void SVideoWrapWnd::PlayOrnamentAnimation(UsAnimationInfo* info) {
    if (m_pControl != nullptr)
        m_pControl->PlayOrnamentAnimation(info);
}

void SVideoWrapWnd::PlayMedalAnimation(UsAnimationInfo* info) {
    if (m_pControl != nullptr)
        m_pControl->PlayMedalAnimation(info);
}

void SVideoWrapWnd::PlayBlocksAnimation(UsBlocksInfo* info) {
    if (m_pControl != nullptr)
        m_pControl->PlayBlocksAnimation(info);
}

void SVideoWrapWnd::UpdateMedal() {
    if (m_pControl != nullptr)
        m_pControl->UpdateMedal();
}

void SVideoWrapWnd::UpdateOrnament() {
    if (m_pControl != nullptr)
        m_pControl->UpdateOrnament();
}

void SVideoWrapWnd::RefreshControlBar() {
    if (m_pControl != nullptr)
        m_pControl->Refresh();
}

// The argument is the level itself: type 0 with 40 sets volume level 40, type 1 with 3 sets signal
// level 3. Other types are ignored, and the result is 0 either way.
int SVideoWrapWnd::OnBinderEvent(int type, intptr_t arg, void*) {
    if (!IsRenderSide() && m_pControl != nullptr) {
        if (type == 0) {
            m_pControl->SetVolumeLevel(static_cast<int>(arg));
        } else if (type == 1) {
            m_pControl->SetSignalLevel(static_cast<int>(arg));
        }
    }
    return 0;
}

bool SVideoWrapWnd::Bind(IBinderObj* other) {
    if (other == nullptr) {
        return false;
    }
    // Ends the mutual binding: A.Bind(B) leads to B.Bind(A), and the call back into A returns
    // here. A tile that already has a partner keeps it and reports true, even when offered a
    // different one.
    if (GetBinderPartner() != nullptr) {
        return true;
    }
    // Remember the partner; it binds back (and stops there).
    IBinderObj::Bind(other);
    if (IsRenderSide()) {
        return true;
    }
    // The control bar pairs with the render window under it.
    auto* twin = dynamic_cast<SVideoWrapWnd*>(other);
    // A partner that is not a tile has no render window to offer, so the bar is bound to null.
    if (m_pControl != nullptr) {
        m_pControl->Bind(twin != nullptr ? twin->GetRenderWnd() : nullptr);
    }
    return true;
}

// Hover travels one way: the render side passes it to its twin, while the control side opens its
// bar and sends nothing back, so the two cannot loop. Each tile asks CanHoverTile with its own
// user and mode.
void SVideoWrapWnd::OnMouseHover() {
    CUILogic* logic = LiveRoleLogic();
    if (logic == nullptr || !logic->CanHoverTile(m_pUser, m_nMode)) {
        return;
    }
    if (IsRenderSide()) {
        if (m_pUser && m_pUser->IsSharing() && m_nVideoType == 2) {
            UpdatePlaceholder(true);
        }
        if (auto* twin = dynamic_cast<SVideoWrapWnd*>(GetBinderPartner())) {
            twin->SSendMessage(WM_MOUSEHOVER, 0, 0);
        }
    } else if (m_pControl != nullptr && logic->GetControlBarState(m_pUser, m_nMode) > 0) {
        m_pControl->ShowControlBar();
    }
}

void SVideoWrapWnd::OnMouseLeave() {
    CUILogic* logic = LiveRoleLogic();
    if (logic == nullptr || !logic->CanHoverTile(m_pUser, m_nMode)) {
        return;
    }
    if (IsRenderSide()) {
        // Runs for every tile type, whereas hover changes the placeholder only for a sharing user
        // in a type 2 tile.
        UpdatePlaceholder(false);
        if (auto* twin = dynamic_cast<SVideoWrapWnd*>(GetBinderPartner())) {
            twin->SSendMessage(WM_MOUSELEAVE, 0, 0);
        }
    } else if (m_pControl != nullptr) {
        m_pControl->HideControlBar();
    }
}

BOOL SVideoWrapWnd::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    // Hover and leave are acted on and then left to the default handling.
    if (uMsg == WM_MOUSEHOVER) {
        OnMouseHover();
    } else if (uMsg == WM_MOUSELEAVE) {
        OnMouseLeave();
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

}  // namespace KESTRIN
