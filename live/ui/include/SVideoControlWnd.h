// The overlay of a control-side tile: the user's name, microphone level and
// network signal, the reward badges and their animations, and the buttons
// through which the role logic's commands are given. Which buttons show and
// which are enabled is asked of the role logic each time the bar updates.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CAgoraUser.h"
#include "IBinderObj.h"
#include "SAutoRefPtr.h"
#include "SWindow.h"

class CUpdateTaskExecutor;
class CApngAniPlayer;
class CPlayAnimationWnd;
class CBlocksAnimationWnd;
struct UsAnimationInfo;
struct UsBlocksInfo;

namespace KESTRIN {

class SVideoControlWnd : public SOUI::SWindow, public IVideoControlWnd {
    SOUI_CLASS_NAME(SVideoControlWnd, SOUI::SWindow, L"liveVideoControl")
public:
    SVideoControlWnd();
    ~SVideoControlWnd() override;

    void SetUser(CAgoraUser* user);
    CAgoraUser* GetUser() const { return m_pUser; }
    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    int GetVideoType() const { return m_nVideoType; }
    bool IsSmallLayout() const { return m_bSmall; }
    void Refresh();
    void UpdateButtons();
    void SetVolumeLevel(int level);
    void SetSignalLevel(int level);
    void UpdateMedal();
    void UpdateOrnament();
    void PlayMedalAnimation(UsAnimationInfo* info);
    void PlayOrnamentAnimation(UsAnimationInfo* info);
    void PlayBlocksAnimation(UsBlocksInfo* info);
    SOUI::SWindow* GetButtonContainer() const { return m_pBtnContainer; }

    void ShowControlBar() override;
    void HideControlBar() override;
    int OnBinderEvent(int, intptr_t, void*) override { return 0; }

    BOOL SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                      BOOL bLoading = FALSE) override;
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

protected:
    int OnCreate(LPVOID) override;

private:
    void _Connect(SOUI::SWindow* button, bool (SVideoControlWnd::*handler)(SOUI::EventArgs*));
    // Button updaters (each skips a missing button, the per-user ones a bar
    // without user).
    void _UpdateMicrophone();
    void _UpdateTeacherMicrophone(int state);
    void _UpdatePen();
    void _UpdateCamera();
    void _UpdateWatchCode();
    void _UpdateWatchDesktop();
    void _UpdateClassExcitation();
    void _UpdateEnlarge();
    void _UpdateShow();
    void _UpdateGiftsShop();
    void _UpdateSeeCodeAll();
    void _UpdateSeeDesktopAll();
    void _UpdateMicAll();
    void _UpdatePenAll();
    void _UpdatePopupView();
    void _ArrangeButtons();
    void _SetMedalLayout(bool show);
    static void _SetButton(SOUI::SWindow* button, int state, bool enableOnState, const wchar_t* skin,
                           const wchar_t* tip);
    void _PlayAnimation(SOUI::SWindow* wnd, std::shared_ptr<CUpdateTaskExecutor>& executor,
                        const std::function<void()>& add);

    bool _OnMicrophone(SOUI::EventArgs*);
    bool _OnPen(SOUI::EventArgs*);
    bool _OnCamera(SOUI::EventArgs*);
    bool _OnEnlarge(SOUI::EventArgs*);
    bool _OnPopupView(SOUI::EventArgs*);
    bool _OnClassExcitation(SOUI::EventArgs*);
    bool _OnGiftsShop(SOUI::EventArgs*);
    bool _OnShareCode(SOUI::EventArgs*);
    bool _OnShareDesktop(SOUI::EventArgs*);
    bool _OnShow(SOUI::EventArgs*);
    bool _OnShareAll(SOUI::EventArgs*);
    bool _OnShareDeskAll(SOUI::EventArgs*);
    bool _OnMicrophoneAll(SOUI::EventArgs*);
    bool _OnPenAll(SOUI::EventArgs*);

    int m_nVideoType = 2;
    int m_nHover = 0;
    int m_nIndex = 0;
    int m_nMode = 0;
    bool m_bSmall = false;

    SOUI::SWindow* m_pLiveVideoStatus = nullptr;
    SOUI::SWindow* m_pGifVideoStatus = nullptr;
    SOUI::SWindow* m_pTextDescription2 = nullptr;
    SOUI::SWindow* m_pNameBackWnd = nullptr;
    SOUI::SWindow* m_pStatusVoice = nullptr;
    SOUI::SWindow* m_pStatusSignal = nullptr;
    SOUI::SWindow* m_pStudentName = nullptr;
    SOUI::SWindow* m_pNameBackBorder = nullptr;
    SOUI::SWindow* m_pBtnMicrophone = nullptr;
    CApngAniPlayer* m_pGifMedal = nullptr;
    CApngAniPlayer* m_pGifOrnament = nullptr;
    // What the ornament shows now (user and picture): a refresh that changes
    // neither leaves its animation running instead of loading it again.
    bool m_ornamentShown = false;
    int m_ornamentUid = 0;
    std::wstring m_ornamentPath;
    SOUI::SWindow* m_pBtnGiftsShop = nullptr;
    CPlayAnimationWnd* m_pAnimationWnd = nullptr;
    CBlocksAnimationWnd* m_pBlockAnimationWnd = nullptr;
    SOUI::SWindow* m_pBtnEnlarge = nullptr;
    SOUI::SWindow* m_pBtnShow = nullptr;
    SOUI::SWindow* m_pBtnPen = nullptr;
    SOUI::SWindow* m_pBtnShareOpen = nullptr;
    SOUI::SWindow* m_pBtnShareClose = nullptr;
    SOUI::SWindow* m_pBtnShareDskOpen = nullptr;
    SOUI::SWindow* m_pBtnShareDskClose = nullptr;
    SOUI::SWindow* m_pStudentExcitation = nullptr;
    SOUI::SWindow* m_pBtnClassExcitation = nullptr;
    SOUI::SWindow* m_pBtnPopupView = nullptr;
    SOUI::SWindow* m_pBtnContainer = nullptr;
    SOUI::SWindow* m_pBtnCamera = nullptr;
    SOUI::SWindow* m_pBtnMicTeacher = nullptr;
    SOUI::SWindow* m_pBtnShareDeskAll = nullptr;
    SOUI::SWindow* m_pBtnShareAll = nullptr;
    SOUI::SWindow* m_pBtnMicrophoneAll = nullptr;
    SOUI::SWindow* m_pBtnPenAll = nullptr;

    std::shared_ptr<CUpdateTaskExecutor> m_pMedalExecutor;
    std::shared_ptr<CUpdateTaskExecutor> m_pBlocksExecutor;
    SOUI::SAutoRefPtr<CAgoraUser> m_pUser;
};

}  // namespace KESTRIN
