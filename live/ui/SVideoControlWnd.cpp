/*
 * Runs the controls laid over one user's video tile: buttons, status icons, medal and ornament
 * pictures, and queued animations. OnCreate loads a layout, caches its children and wires the
 * clicks; m_nVideoType must be set by then, since it decides the wiring and later which buttons
 * are updated. Refresh and UpdateButtons read state from the user and the role logic and push it
 * into the children. Clicks go the other way, as numbered commands to that logic, and change no
 * button here, so a new look appears only with the next update.
 */
#include "SVideoControlWnd.h"
#include "LiveAccess.h"

#include <string>

#include "CApngAniPlayer.h"
#include "CBlocksAnimationWnd.h"
#include "CExcitationDataManager.h"
#include "CLoginLogic.h"
#include "CPlayAnimationWnd.h"
#include "CPlayBlocksAnimationTask.h"
#include "CPlayMedalAnimationTask.h"
#include "CPlayOrnamentAnimationTask.h"
#include "CUILogic.h"
#include "CUpdateTaskExecutor.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "SEvents.h"
#include "StringHelper.h"
#include "SVideoOccupyWnd.h"
#include "SystemHelper.h"
#include "UsAnimationInfo.h"
#include "VideoUiAccess.h"

namespace KESTRIN {

namespace {

// Accepts null, so callers can pass children that the loaded layout does not contain.
void Show(SOUI::SWindow* wnd, bool show) {
    if (wnd != nullptr) {
        wnd->SetVisible(show ? TRUE : FALSE, TRUE);
    }
}

bool Visible(SOUI::SWindow* wnd) {
    return wnd != nullptr && wnd->IsVisible() != FALSE;
}

// Gives -1 when the control center or login logic is missing, so OnCreate's test for identity 1
// fails and the ordinary container is used.
int Identity() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr && center->GetLoginLogic() != nullptr ? center->GetLoginLogic()->GetIdentity()
                                                                   : -1;
}

}  // namespace

SVideoControlWnd::SVideoControlWnd() = default;

// Each executor is created by its first animation, so either may still be empty here.
SVideoControlWnd::~SVideoControlWnd() {
    // Queued animations play on windows that go with this bar.
    if (m_pMedalExecutor)
        m_pMedalExecutor->Stop();
    if (m_pBlocksExecutor)
        m_pBlocksExecutor->Stop();
}

// Both values are stored and still passed to the base class. The video type has to arrive before
// OnCreate, which branches on it.
BOOL SVideoControlWnd::SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value, BOOL bLoading) {
    if (name == L"videoType") {
        m_nVideoType = ParseTileInt(value);
    } else if (name == L"index") {
        m_nIndex = ParseTileInt(value);
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

// A missing button is skipped, so OnCreate can list the handlers without checking which buttons
// the layout has.
void SVideoControlWnd::_Connect(SOUI::SWindow* button, bool (SVideoControlWnd::*handler)(SOUI::EventArgs*)) {
    if (button != nullptr) {
        button->subscribeEvent(SOUI::EVT_CMD, SOUI::Subscriber(handler, this));
    }
}

int SVideoControlWnd::OnCreate(LPVOID) {
    // Decided once at creation. Later skins and positions follow m_bSmall so that they match the
    // layout loaded here, even if the work area changes afterwards.
    m_bSmall = IsWorkAreaSmall() != 0;
    CreateChildren(m_bSmall ? L"<include src=\"LAYOUT:PAGE_VIDEOCONTROL_SMALL\" />"
                            : L"<include src=\"LAYOUT:PAGE_VIDEOCONTROL\" />");
    m_pLiveVideoStatus = FindChildByName(L"liveVideoStatus");
    m_pGifVideoStatus = FindChildByName(L"gifVideoStatus");
    m_pTextDescription2 = FindChildByName(L"textDescription2");
    m_pNameBackWnd = FindChildByName(L"nameBackWnd");
    m_pStatusVoice = FindChildByName(L"statusVoice");
    m_pStatusSignal = FindChildByName(L"statusSignal");
    m_pStudentName = FindChildByName(L"studentName");
    m_pNameBackBorder = FindChildByName(L"nameBackBorder");
    m_pBtnMicrophone = FindChildByName(L"btn_microphone");
    m_pGifMedal = FindChildByName2<CApngAniPlayer>(L"gifMedal");
    m_pGifOrnament = FindChildByName2<CApngAniPlayer>(L"gifOrnament");
    m_pBtnGiftsShop = FindChildByName(L"btn_gifts_shop");
    m_pAnimationWnd = FindChildByName2<CPlayAnimationWnd>(L"animationWnd");
    m_pBlockAnimationWnd = FindChildByName2<CBlocksAnimationWnd>(L"blockAnimationWnd");
    m_pBtnEnlarge = FindChildByName(L"btn_enlarge");
    m_pBtnShow = FindChildByName(L"btn_show");
    m_pBtnPen = FindChildByName(L"btn_pen");
    m_pBtnShareOpen = FindChildByName(L"btn_share_open");
    m_pBtnShareClose = FindChildByName(L"btn_share_close");
    m_pBtnShareDskOpen = FindChildByName(L"btn_shareDsk_open");
    m_pBtnShareDskClose = FindChildByName(L"btn_shareDsk_close");
    m_pStudentExcitation = FindChildByName(L"student_excitation");
    m_pBtnClassExcitation = FindChildByName(L"btn_class_excitation");
    m_pBtnPopupView = FindChildByName(L"btn_popupView");

    // Type 1 tiles never show a medal, so the name starts at the left. These are the values
    // _SetMedalLayout(false) uses for the normal-size layout.
    if (m_nVideoType == 1) {
        if (m_pNameBackWnd != nullptr)
            m_pNameBackWnd->SetAttribute(L"pos", L"5dp,5dp", TRUE);
        if (m_pNameBackBorder != nullptr) {
            m_pNameBackBorder->SetAttribute(L"pos", L"0dp,0dp", TRUE);
            m_pNameBackBorder->SetAttribute(L"margin-x", L"5dp");
        }
    }
    _Connect(m_pBtnMicrophone, &SVideoControlWnd::_OnMicrophone);
    _Connect(m_pBtnGiftsShop, &SVideoControlWnd::_OnGiftsShop);
    _Connect(m_pBtnEnlarge, &SVideoControlWnd::_OnEnlarge);
    _Connect(m_pBtnShow, &SVideoControlWnd::_OnShow);
    _Connect(m_pBtnPen, &SVideoControlWnd::_OnPen);
    // The open and close buttons share a handler, which takes the direction from the user's
    // sharing state and not from the button clicked.
    _Connect(m_pBtnShareOpen, &SVideoControlWnd::_OnShareCode);
    _Connect(m_pBtnShareClose, &SVideoControlWnd::_OnShareCode);
    _Connect(m_pBtnShareDskOpen, &SVideoControlWnd::_OnShareDesktop);
    _Connect(m_pBtnShareDskClose, &SVideoControlWnd::_OnShareDesktop);
    _Connect(m_pBtnClassExcitation, &SVideoControlWnd::_OnClassExcitation);
    _Connect(m_pBtnPopupView, &SVideoControlWnd::_OnPopupView);

    // The medal and ornament stay hidden until an update finds a picture, and the animation
    // windows until _PlayAnimation needs them.
    Show(m_pGifMedal, false);
    Show(m_pGifOrnament, false);
    Show(m_pAnimationWnd, false);
    Show(m_pBlockAnimationWnd, false);
    Show(m_pStudentExcitation, false);

    SOUI::SWindow* container1 = FindChildByName(L"btnContainer1");
    SOUI::SWindow* container2 = FindChildByName(L"btnContainer2");
    // The class-wide buttons are looked up only for identity 1 on a type 1 tile. On other tiles
    // their update methods find null pointers and return.
    if (Identity() == 1 && m_nVideoType == 1) {
        // The teacher's own tile carries the class-wide switches.
        m_pBtnContainer = container1;
        Show(container2, false);
        if (m_pBtnContainer != nullptr) {
            // Searching from the container, not from this window, limits the lookup to the chosen
            // set of buttons.
            m_pBtnCamera = m_pBtnContainer->FindChildByName(L"btn_camera");
            m_pBtnMicTeacher = m_pBtnContainer->FindChildByName(L"btn_micTeacher");
            m_pBtnShareDeskAll = m_pBtnContainer->FindChildByName(L"btn_shareDeskAll");
            m_pBtnShareAll = m_pBtnContainer->FindChildByName(L"btn_shareall");
            m_pBtnMicrophoneAll = m_pBtnContainer->FindChildByName(L"btn_microphoneall");
            m_pBtnPenAll = m_pBtnContainer->FindChildByName(L"btn_penall");
        }
        _Connect(m_pBtnCamera, &SVideoControlWnd::_OnCamera);
        // Uses the same handler as the tile's microphone button, because both toggle the
        // microphone of m_pUser.
        _Connect(m_pBtnMicTeacher, &SVideoControlWnd::_OnMicrophone);
        _Connect(m_pBtnShareDeskAll, &SVideoControlWnd::_OnShareDeskAll);
        _Connect(m_pBtnShareAll, &SVideoControlWnd::_OnShareAll);
        _Connect(m_pBtnMicrophoneAll, &SVideoControlWnd::_OnMicrophoneAll);
        _Connect(m_pBtnPenAll, &SVideoControlWnd::_OnPenAll);
    } else {
        m_pBtnContainer = container2;
        Show(container1, false);
    }
    return 0;
}

// Only stores the user; nothing is redrawn until Refresh, SetMode or UpdateButtons runs. Null is
// allowed and means a tile without a user.
void SVideoControlWnd::SetUser(CAgoraUser* user) {
    m_pUser = user;
}

// The mode is an argument to most state queries on the role logic, so the buttons are worked out
// again at once.
void SVideoControlWnd::SetMode(int mode) {
    m_nMode = mode;
    Refresh();
}

// Without a user the name is blanked and the live status hidden, but the update methods that need
// a user return early and leave their buttons as they were.
void SVideoControlWnd::Refresh() {
    if (m_pStudentName != nullptr) {
        m_pStudentName->SetWindowText(m_pUser ? m_pUser->GetName() : L"");
    }
    // Visible only in the gap between the camera opening and its first frame being shown; it goes
    // away when either the frame arrives or the camera closes.
    Show(m_pLiveVideoStatus, m_pUser && m_pUser->IsCameraOpen() && !m_pUser->IsFirstFrameShown());
    UpdateButtons();
}

// Type 2 gets the per-user buttons and type 1 the class-wide ones; other types are left alone.
// _ArrangeButtons comes after the updates because it places buttons by the visibility they have
// just set.
void SVideoControlWnd::UpdateButtons() {
    if (m_nVideoType == 2) {
        _UpdateMicrophone();
        _UpdatePen();
        _UpdateWatchCode();
        _UpdateWatchDesktop();
        _UpdateClassExcitation();
        _UpdateEnlarge();
        _UpdateShow();
        _UpdateGiftsShop();
        UpdateMedal();
        UpdateOrnament();
        _ArrangeButtons();
    } else if (m_nVideoType == 1) {
        _UpdateMicrophone();
        _UpdateCamera();
        _UpdateSeeCodeAll();
        _UpdateSeeDesktopAll();
        _UpdateMicAll();
        _UpdatePenAll();
        _UpdatePopupView();
        _UpdateGiftsShop();
        UpdateMedal();
        UpdateOrnament();
    }
}

// A state below 1 hides the button, 1 shows it enabled, and a higher one shows it disabled. With
// enableOnState false the enabled flag is not touched, so state 2 only makes the button visible. A
// null skin or tip keeps the current one. The button itself must not be null; callers check that
// first.
void SVideoControlWnd::_SetButton(SOUI::SWindow* button, int state, bool enableOnState, const wchar_t* skin,
                                  const wchar_t* tip) {
    button->SetVisible(state >= 1 ? TRUE : FALSE, TRUE);
    if (enableOnState) {
        button->EnableWindow(state == 1 ? TRUE : FALSE, TRUE);
    }
    if (skin != nullptr) {
        SetAttributeIfChanged(button, L"skin", skin);
    }
    if (tip != nullptr) {
        SetAttributeIfChanged(button, L"tip", tip);
    }
}

// Also updates the teacher's microphone button and the voice icon, both of which are skipped when
// this button, the user or the logic is missing.
void SVideoControlWnd::_UpdateMicrophone() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnMicrophone == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    int state = logic->GetMicState(m_pUser, m_nMode);
    bool on = m_pUser->IsMicrophoneOpen();
    const wchar_t* skin = m_bSmall
                              ? (on ? L"skin_btn_microphone_open_small" : L"skin_btn_microphone_close_small")
                              : (on ? L"skin_btn_microphone_open" : L"skin_btn_microphone_close");
    // Only a usable button on a type 2 tile gets a new tip; otherwise null leaves the old text in
    // place.
    const wchar_t* tip = nullptr;
    if (state == 1 && m_nVideoType == 2) {
        tip = on ? L"@string/btnTip_micStudent_close" : L"@string/btnTip_micStudent_open";
    }
    _SetButton(m_pBtnMicrophone, state, true, skin, tip);
    _UpdateTeacherMicrophone(state);
    // SetVolumeLevel ignores levels while the microphone is closed, so the icon has to be reset
    // here or it would stay at the last level heard.
    if (!on && m_pStatusVoice != nullptr) {
        m_pStatusVoice->SetAttribute(L"iconIndex", L"0");
    }
}

// Acts only on state 1. With any other state the button keeps its last skin, tip and enabled flag.
void SVideoControlWnd::_UpdateTeacherMicrophone(int state) {
    if (m_pBtnMicTeacher == nullptr || state != 1 || !m_pUser) {
        return;
    }
    bool on = m_pUser->IsMicrophoneOpen();
    m_pBtnMicTeacher->EnableWindow(TRUE, TRUE);
    SetAttributeIfChanged(m_pBtnMicTeacher, L"skin",
                          on ? L"skin_btn_microphone_T_open" : L"skin_btn_microphone_T_close");
    SetAttributeIfChanged(m_pBtnMicTeacher, L"tip",
                          on ? L"@string/btnTip_micTeacher_close" : L"@string/btnTip_micTeacher_open");
}

void SVideoControlWnd::_UpdatePen() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnPen == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    int state = logic->GetPenState(m_pUser, m_nMode);
    bool on = m_pUser->GetBrushState() != 0;
    // The skin name is built from state, order and size: an active brush with order 3 in the small
    // layout gives "skin_btn_pen_open3_small". A skin of that name has to exist for each order in
    // use.
    SOUI::SStringW skin(on ? L"skin_btn_pen_open" : L"skin_btn_pen_close");
    skin += std::to_wstring(m_pUser->GetOrder());
    if (m_bSmall) {
        skin += L"_small";
    }
    const wchar_t* tip = nullptr;
    if (state == 1) {
        tip = on ? L"@string/btnTip_penStudent_close" : L"@string/btnTip_penStudent_open";
    }
    _SetButton(m_pBtnPen, state, true, skin.c_str(), tip);
}

void SVideoControlWnd::_UpdateCamera() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnCamera == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    int state = logic->GetCameraBtnState(m_pUser, m_nMode);
    bool on = m_pUser->IsCameraOpen();
    // The skin shows the present state while the tip names what a click will do, so an open camera
    // carries the close tip. The other toggles follow the same pattern.
    _SetButton(m_pBtnCamera, state, true, on ? L"skin_btn_camera_open" : L"skin_btn_camera_close",
               on ? L"@string/btnTip_camera_close" : L"@string/btnTip_camera_open");
}

// Without sharing, state 1 shows the open button. While sharing, the open button is hidden and the
// close button appears only for share type 1; with type 2 neither is visible and
// _UpdateWatchDesktop shows its own close button.
void SVideoControlWnd::_UpdateWatchCode() {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr) {
        return;
    }
    int state = logic->GetWatchCodeState(m_pUser, m_nMode);
    bool sharing = m_pUser->IsSharing();
    Show(m_pBtnShareOpen, state >= 1 && !sharing);
    Show(m_pBtnShareClose, state > 0 && sharing && m_pUser->GetShareType() == 1);
}

// The counterpart of _UpdateWatchCode for share type 2. Both open buttons can be visible together,
// but at most one close button, because the user has a single share type.
void SVideoControlWnd::_UpdateWatchDesktop() {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr) {
        return;
    }
    int state = logic->GetWatchDesktopState(m_pUser, m_nMode);
    bool sharing = m_pUser->IsSharing();
    Show(m_pBtnShareDskOpen, state >= 1 && !sharing);
    Show(m_pBtnShareDskClose, state > 0 && sharing && m_pUser->GetShareType() == 2);
}

void SVideoControlWnd::_UpdateClassExcitation() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnClassExcitation == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    // Visibility is all that is set here: any state above 0 shows the button, and its skin, tip
    // and enabled flag stay as they are.
    Show(m_pBtnClassExcitation, logic->GetClassExcitationState(m_pUser, m_nMode) > 0);
}

void SVideoControlWnd::_UpdateEnlarge() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnEnlarge == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    // The logic holds one enlarged uid, so the narrow look belongs to the tile whose user has that
    // uid. Passing false below keeps the enabled flag out of it.
    bool on = logic->GetEnlargedUid() == m_pUser->GetUid();
    _SetButton(m_pBtnEnlarge, logic->GetEnlargeState(m_pUser, m_nMode), false,
               on ? L"skin_video_narrow" : L"skin_video_enlarge",
               on ? L"@string/btnTip_narrow" : L"@string/btnTip_enlarge");
}

void SVideoControlWnd::_UpdateShow() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnShow == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    // Works like _UpdateEnlarge, with the uid of the student being shown deciding between the open
    // and close look.
    bool on = logic->GetShownStudentUid() == m_pUser->GetUid();
    _SetButton(m_pBtnShow, logic->GetShareBtnState(m_pUser, m_nMode), false,
               on ? L"skin_video_show_open" : L"skin_video_show_close",
               on ? L"@string/btnTip_share_close" : L"@string/btnTip_share_open");
}

void SVideoControlWnd::_UpdateGiftsShop() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnGiftsShop == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    // The type test comes first, so a type 1 tile hides the button whatever state the logic
    // reports.
    Show(m_pBtnGiftsShop, m_nVideoType != 1 && logic->GetGiftsShopState(m_pUser, m_nMode) > 0);
}

void SVideoControlWnd::_UpdateSeeCodeAll() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnShareAll == nullptr || logic == nullptr) {
        return;
    }
    // One mode value covers both class-wide shares, 2 for code and 3 for desktop, so this button
    // and the desktop one never look switched on together.
    bool on = logic->GetShareAllMode() == 2;
    _SetButton(m_pBtnShareAll, logic->GetSeeCodeAllState(), true,
               on ? L"skin_btn_watchscreenall_open" : L"skin_btn_watchscreenall_close",
               on ? L"@string/btnTip_seeCodeAll_close" : L"@string/btnTip_seeCodeAll_open");
}

void SVideoControlWnd::_UpdateSeeDesktopAll() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnShareDeskAll == nullptr || logic == nullptr) {
        return;
    }
    // Mode 3 lights this button. Switching to mode 2 turns it off at the next update without a
    // separate flag.
    bool on = logic->GetShareAllMode() == 3;
    _SetButton(m_pBtnShareDeskAll, logic->GetSeeDesktopAllState(), true,
               on ? L"skin_btn_watchdesktopall_open" : L"skin_btn_watchdesktopall_close",
               on ? L"@string/btnTip_seeDesktopAll_close" : L"@string/btnTip_seeDesktopAll_open");
}

// Needs no user, unlike the per-user updates: the state belongs to the whole class, so it is
// refreshed even on a tile with no user set.
void SVideoControlWnd::_UpdateMicAll() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnMicrophoneAll == nullptr || logic == nullptr) {
        return;
    }
    bool on = logic->IsMicAllOn();
    _SetButton(m_pBtnMicrophoneAll, logic->GetMicAllState(), true,
               on ? L"skin_btn_microphoneall_open" : L"skin_btn_microphoneall_close",
               on ? L"@string/btnTip_micAll_close" : L"@string/btnTip_micAll_open");
}

// Follows _UpdateMicAll, with the logic's class-wide pen flag choosing the skin and tip.
void SVideoControlWnd::_UpdatePenAll() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnPenAll == nullptr || logic == nullptr) {
        return;
    }
    bool on = logic->IsPenAllOn();
    _SetButton(m_pBtnPenAll, logic->GetPenAllState(), true,
               on ? L"skin_btn_penall_open" : L"skin_btn_penall_close",
               on ? L"@string/btnTip_penAll_close" : L"@string/btnTip_penAll_open");
}

void SVideoControlWnd::_UpdatePopupView() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pBtnPopupView == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    Show(m_pBtnPopupView, logic->GetPopupViewState(m_pUser, m_nMode) > 0);
}

// Positions starting with "{" are relative to a sibling, while plain negative ones count from the
// parent's right or bottom edge. With the pen visible the open button follows its neighbour;
// without it the button takes the corner, 35dp from both edges or 25dp in the small layout.
void SVideoControlWnd::_ArrangeButtons() {
    if (Visible(m_pBtnShareOpen)) {
        if (Visible(m_pBtnPen)) {
            SetAttributeIfChanged(m_pBtnShareOpen, L"pos", m_bSmall ? L"{-3dp,{0dp" : L"{-5dp,{0dp", TRUE);
        } else {
            SetAttributeIfChanged(m_pBtnShareOpen, L"pos", m_bSmall ? L"-25dp,-25dp" : L"-35dp,-35dp", TRUE);
        }
    }
    if (Visible(m_pBtnShow)) {
        // The show button needs one of these three beside it to be placed relative to a sibling.
        // If all are hidden it gets a fixed distance from the right edge, 68dp or 50dp when small.
        if (Visible(m_pBtnEnlarge) || Visible(m_pBtnShareClose) || Visible(m_pBtnShareDskClose)) {
            SetAttributeIfChanged(m_pBtnShow, L"pos", m_bSmall ? L"{-6dp,{-0dp" : L"{-10dp,{-0dp", TRUE);
        } else {
            SetAttributeIfChanged(m_pBtnShow, L"pos", m_bSmall ? L"-50dp,{-0dp" : L"-68dp,{-0dp", TRUE);
        }
    }
}

// Levels come several times a second for every tile, mostly as they were:
// only a change repaints the tile (the control window over the video grid).
void SVideoControlWnd::SetVolumeLevel(int level) {
    // Dropping levels while the microphone is closed keeps a late report from replacing the 0 that
    // _UpdateMicrophone set.
    if (m_pUser && m_pUser->IsMicrophoneOpen() && m_pStatusVoice != nullptr) {
        // Negative levels become 0, so -3 gives icon "0" and 4 gives "4". There is no upper limit
        // here; callers must stay within the icons the skin has.
        SetAttributeIfChanged(m_pStatusVoice, L"iconIndex",
                              SOUI::SStringW::Fmt(L"%d", level > 0 ? level : 0));
    }
}

void SVideoControlWnd::SetSignalLevel(int level) {
    SetAttributeIfChanged(m_pStatusSignal, L"iconIndex", SOUI::SStringW::Fmt(L"%d", level));
}

// Moves the name to the right to make room for the medal, from 5dp to 20dp, or from 3dp to 14dp in
// the small layout, and back again when there is none.
void SVideoControlWnd::_SetMedalLayout(bool show) {
    SetAttributeIfChanged(
        m_pNameBackWnd, L"pos",
        show ? (m_bSmall ? L"14dp,4dp" : L"20dp, 7dp") : (m_bSmall ? L"3dp,3dp" : L"5dp,5dp"), TRUE);
    SetAttributeIfChanged(m_pNameBackBorder, L"pos",
                          show ? (m_bSmall ? L"14dp,0dp" : L"20dp,0dp") : L"0dp,0dp", TRUE);
    SetAttributeIfChanged(m_pNameBackBorder, L"margin-x", show ? L"0dp" : L"5dp");
}

// The medal needs both permission from the logic and a picture path from the reward data. Missing
// reward data leaves the path empty and is treated like no medal.
void SVideoControlWnd::UpdateMedal() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pGifMedal == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    bool show = m_nVideoType != 1 && logic->CanShowMedal(m_pUser, m_nMode);
    Show(m_pGifMedal, show);
    std::wstring path;
    if (show) {
        CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
        if (rewards != nullptr) {
            if (auto data = rewards->GetUserData(m_pUser->GetUid())) {
                path = data->GetMedalPicPath();
            }
        }
        if (!path.empty()) {
            Loglane::InfoLog("SVideoControlWnd::UpdateMedal -> %s,  uid=%d, myUid=%d",
                             UnicodeToUtf8(path.c_str()).c_str(), m_pUser->GetUid(), VideoOwnUid());
        } else {
            show = false;
        }
    }
    // Uses the final value of show, so a user who may have a medal but has no picture gets the
    // plain name layout and no gap.
    _SetMedalLayout(show);
    // Playback is stopped on both branches: before another picture is loaded, and before the
    // window is hidden.
    m_pGifMedal->StopPlayAni(true);
    if (show) {
        Show(m_pGifMedal, true);
        m_pGifMedal->RequestRelayout();
        m_pGifMedal->InitApng(path.c_str());
        m_pGifMedal->StartPlayAni();
    } else {
        Show(m_pGifMedal, false);
    }
}

// Repeated updates with the same user and picture leave a running ornament alone; user, path and
// shown flag are remembered for that comparison.
void SVideoControlWnd::UpdateOrnament() {
    CUILogic* logic = LiveRoleLogic();
    if (m_pGifOrnament == nullptr || !m_pUser || logic == nullptr) {
        return;
    }
    bool show = m_nVideoType != 1 && logic->CanShowOrnament(m_pUser, m_nMode);
    if (!show) {
        Show(m_pGifOrnament, false);
        // Clearing the flag makes the next permitted update load the picture again, even if user
        // and path are unchanged.
        m_ornamentShown = false;
        return;
    }
    std::wstring path;
    if (CExcitationDataManager* rewards = CExcitationDataManager::GetInstance()) {
        if (auto data = rewards->GetUserData(m_pUser->GetUid())) {
            path = data->GetOrnamentPicPath();
        }
    }
    if (m_ornamentShown && m_ornamentUid == m_pUser->GetUid() && m_ornamentPath == path) {
        return;
    }
    // Recorded before the path is tested, so a user without a picture is remembered too and later
    // updates return early until a path appears.
    m_ornamentShown = true;
    m_ornamentUid = m_pUser->GetUid();
    m_ornamentPath = path;
    Loglane::InfoLog("SVideoControlWnd::UpdateOrnament -> %s, uid=%d, myUid=%d",
                     UnicodeToUtf8(path.c_str()).c_str(), m_pUser->GetUid(), VideoOwnUid());
    // The old animation ends before the new file is loaded. With an empty path it is stopped as
    // well, and the window is then hidden.
    m_pGifOrnament->StopPlayAni(true);
    if (!path.empty()) {
        Show(m_pGifOrnament, true);
        m_pGifOrnament->RequestRelayout();
        m_pGifOrnament->InitApng(path.c_str());
        m_pGifOrnament->StartPlayAni();
    } else {
        Show(m_pGifOrnament, false);
    }
}

// Shows the window and creates the executor before calling add, because the callers' lambdas use
// the executor member directly. The lambdas capture by reference, which works because add runs
// before this method returns; it must not be stored for later.
void SVideoControlWnd::_PlayAnimation(SOUI::SWindow* wnd, std::shared_ptr<CUpdateTaskExecutor>& executor,
                                      const std::function<void()>& add) {
    if (wnd == nullptr) {
        return;
    }
    if (!wnd->IsVisible()) {
        wnd->SetVisible(TRUE, TRUE);
    }
    if (!executor) {
        executor = std::make_shared<CUpdateTaskExecutor>();
    }
    add();
}

void SVideoControlWnd::PlayMedalAnimation(UsAnimationInfo* info) {
    if (info == nullptr)
        return;
    _PlayAnimation(m_pAnimationWnd, m_pMedalExecutor, [&] {
        auto task = std::make_shared<CPlayMedalAnimationTask>(m_pAnimationWnd);
        // The raw pointer gives the task no share in the executor, so the executor has to outlive
        // its tasks.
        task->SetCompletedCallBack(m_pMedalExecutor.get());
        task->SetInfo(*info);
        m_pMedalExecutor->AddTask(task);
    });
}

void SVideoControlWnd::PlayOrnamentAnimation(UsAnimationInfo* info) {
    if (info == nullptr)
        return;
    // Ornaments use the same window and executor as medals, so both kinds of animation go through
    // one queue.
    _PlayAnimation(m_pAnimationWnd, m_pMedalExecutor, [&] {
        auto task = std::make_shared<CPlayOrnamentAnimationTask>(m_pAnimationWnd);
        task->SetCompletedCallBack(m_pMedalExecutor.get());
        task->SetInfo(*info);
        m_pMedalExecutor->AddTask(task);
    });
}

void SVideoControlWnd::PlayBlocksAnimation(UsBlocksInfo* info) {
    if (info == nullptr)
        return;
    // Blocks have their own window and executor and do not line up behind medal or ornament tasks.
    _PlayAnimation(m_pBlockAnimationWnd, m_pBlocksExecutor, [&] {
        auto task = std::make_shared<CPlayBlocksAnimationTask>(m_pBlockAnimationWnd);
        task->SetCompletedCallBack(m_pBlocksExecutor.get());
        task->SetInfo(*info);
        m_pBlocksExecutor->AddTask(task);
    });
}

// Only type 1 tiles have a bar that comes and goes. It stays hidden while an application is being
// shared; a missing role logic counts as not sharing.
void SVideoControlWnd::ShowControlBar() {
    CUILogic* logic = LiveRoleLogic();
    if (m_nVideoType == 1 && m_pBtnContainer != nullptr && !m_pBtnContainer->IsVisible() &&
        !(logic != nullptr && logic->IsSharingApp())) {
        m_pBtnContainer->SetVisible(TRUE, TRUE);
    }
}

// A bar under the mouse is kept: m_nHover stays 1 from the hover message until the leave message
// in ProcessSwndMessage.
void SVideoControlWnd::HideControlBar() {
    if (m_nVideoType == 1 && m_pBtnContainer != nullptr && m_pBtnContainer->IsVisible() && m_nHover == 0) {
        m_pBtnContainer->SetVisible(FALSE, TRUE);
    }
}

BOOL SVideoControlWnd::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    // One hover when the mouse enters the bar and one leave when it goes
    // reach the tile; the messages then take their default course.
    if (uMsg == WM_MOUSEHOVER) {
        // The old value is read before it is overwritten, so only the change from 0 to 1 is passed
        // on. A second hover finds 1 and goes no further than the base class.
        int was = m_nHover;
        m_nHover = 1;
        if (was == 0 && GetParent() != nullptr) {
            GetParent()->SSendMessage(WM_MOUSEHOVER, 0, 0);
        }
    } else if (uMsg == WM_MOUSELEAVE) {
        // A leave with no hover before it finds 0 and is not passed to the parent, which therefore
        // sees hover and leave in pairs.
        int was = m_nHover;
        m_nHover = 0;
        if (was != 0 && GetParent() != nullptr) {
            GetParent()->SSendMessage(WM_MOUSELEAVE, 0, 0);
        }
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

// ---- clicks

bool SVideoControlWnd::_OnMicrophone(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr)
        return false;
    // The user travels as a plain pointer in an integer argument, so the receiver has to read it
    // as a CAgoraUser pointer. The last argument is the wanted state, the opposite of the present
    // one: an open microphone sends 0.
    logic->OnNormalCommand(4, reinterpret_cast<intptr_t>(static_cast<CAgoraUser*>(m_pUser)),
                           m_pUser->IsMicrophoneOpen() ? 0 : 1);
    return true;
}

bool SVideoControlWnd::_OnPen(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr)
        return false;
    // Same arguments as the microphone command; any non-zero brush state counts as on and sends 0.
    logic->OnNormalCommand(3, reinterpret_cast<intptr_t>(static_cast<CAgoraUser*>(m_pUser)),
                           m_pUser->GetBrushState() != 0 ? 0 : 1);
    return true;
}

bool SVideoControlWnd::_OnCamera(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr)
        return false;
    // Command 5 also carries the user pointer and the wanted state, so a closed camera sends 1.
    logic->OnNormalCommand(5, reinterpret_cast<intptr_t>(static_cast<CAgoraUser*>(m_pUser)),
                           m_pUser->IsCameraOpen() ? 0 : 1);
    return true;
}

bool SVideoControlWnd::_OnEnlarge(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (m_pUser && logic != nullptr) {
        // Sends the uid and no direction, so the logic has to decide between enlarging and
        // narrowing. _UpdateEnlarge later reads the result from the enlarged uid.
        logic->OnNormalCommand(6, m_pUser->GetUid(), 0);
    }
    return true;
}

bool SVideoControlWnd::_OnPopupView(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (m_pUser && logic != nullptr) {
        // Here the user is named by uid, and the last argument is 1 to move the view into the
        // popup window or 0 to bring it back.
        logic->OnNormalCommand(9, m_pUser->GetUid(), m_pUser->IsInPopupWnd() ? 0 : 1);
    }
    return true;
}

bool SVideoControlWnd::_OnClassExcitation(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr)
        return false;
    logic->OnNormalCommand(11, m_pUser->GetUid(), 0);
    return true;
}

bool SVideoControlWnd::_OnGiftsShop(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr)
        return false;
    // Takes the user pointer, not the uid that the class excitation command above sends; the two
    // argument forms must not be swapped.
    logic->OnNormalCommand(14, reinterpret_cast<intptr_t>(static_cast<CAgoraUser*>(m_pUser)), 0);
    return true;
}

bool SVideoControlWnd::_OnShareCode(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr)
        return false;
    // The parameter block lives on the stack and is passed by address, so it is valid only until
    // OnMutexCommand returns; anything needed later must be copied from it.
    SCmdParam param;
    param.first = 1;
    param.second = m_pUser->GetUid();
    logic->OnMutexCommand(6, m_pUser->IsSharing() ? 0 : 1, reinterpret_cast<intptr_t>(&param));
    return true;
}

bool SVideoControlWnd::_OnShareDesktop(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr)
        return false;
    SCmdParam param;
    // The 2 sets this apart from _OnShareCode, which sends 1. They are the same numbers that
    // GetShareType is compared with in the two watch updates.
    param.first = 2;
    param.second = m_pUser->GetUid();
    logic->OnMutexCommand(6, m_pUser->IsSharing() ? 0 : 1, reinterpret_cast<intptr_t>(&param));
    return true;
}

bool SVideoControlWnd::_OnShow(SOUI::EventArgs*) {
    CUILogic* logic = LiveRoleLogic();
    if (!m_pUser || logic == nullptr)
        return false;
    int uid = m_pUser->GetUid();
    // Asks to show this student unless already shown: with uid 7 on display, a click on tile 7
    // sends 0 and one on tile 9 sends 1.
    logic->OnMutexCommand(7, logic->GetShownStudentUid() != uid ? 1 : 0, uid);
    return true;
}

bool SVideoControlWnd::_OnShareAll(SOUI::EventArgs*) {
    if (CUILogic* logic = LiveRoleLogic()) {
        // The mode read and the kind sent are numbered differently: kind 1 here corresponds to
        // mode 2. In mode 3 a click sends 1 and so asks for code sharing, while in mode 2 it sends
        // 0.
        logic->OnMutexCommand(5, logic->GetShareAllMode() != 2 ? 1 : 0, 1);
    }
    return true;
}

bool SVideoControlWnd::_OnShareDeskAll(SOUI::EventArgs*) {
    if (CUILogic* logic = LiveRoleLogic()) {
        // Kind 2 corresponds to mode 3, so a click in mode 3 switches off and one in any other
        // mode switches on.
        logic->OnMutexCommand(5, logic->GetShareAllMode() != 3 ? 1 : 0, 2);
    }
    return true;
}

bool SVideoControlWnd::_OnMicrophoneAll(SOUI::EventArgs*) {
    if (CUILogic* logic = LiveRoleLogic()) {
        // Carries no wanted state, unlike the per-user command, so the direction is left to the
        // logic, whose IsMicAllOn then drives the button.
        logic->OnNormalCommand(0, 0, 0);
    }
    return true;
}

bool SVideoControlWnd::_OnPenAll(SOUI::EventArgs*) {
    if (CUILogic* logic = LiveRoleLogic()) {
        // Likewise sent without a direction; the next _UpdatePenAll shows the outcome.
        logic->OnNormalCommand(1, 0, 0);
    }
    return true;
}

}  // namespace KESTRIN
