// One of the five places of the video grid: a user's tile, or an empty one.
// The render side hosts the native render window and owns a placeholder; the
// control side, lying exactly over its twin, hosts the control bar. The two
// are paired through the binder and pass hover and leave to each other.
#pragma once

#include "CAgoraUser.h"
#include "IBinderObj.h"
#include "SAutoRefPtr.h"
#include "SWindow.h"

class SVideoRenderWnd;
class CPopupVideoViewDlg;
struct UsAnimationInfo;
struct UsBlocksInfo;

namespace KESTRIN {

class SVideoControlWnd;
class SVideoOccupyWnd;

class SVideoWrapWnd : public SOUI::SWindow, public virtual IBinderObj {
    SOUI_CLASS_NAME(SVideoWrapWnd, SOUI::SWindow, L"liveVideo")
public:
    SVideoWrapWnd() = default;
    ~SVideoWrapWnd() override;

    void SetUser(CAgoraUser* user);
    CAgoraUser* GetUser() const { return m_pUser; }
    // Render side: the user's camera or remote video into the render window.
    void SetupVideo();
    void Refresh();
    // 0 in the column, 1 enlarged with others, 2 enlarged alone.
    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    // Render side: the video into the popped-out window (on) or back.
    void PopOut(bool on);
    void UpdatePlaceholder(bool hover);
    int GetUid() const;
    int GetIndex() const { return m_nIndex; }
    int GetVideoType() const { return m_nVideoType; }

    void SetPlaceholder(SVideoOccupyWnd* placeholder) { m_pOccupy = placeholder; }
    SVideoOccupyWnd* GetPlaceholder() const { return m_pOccupy; }
    SVideoControlWnd* GetControlBar() const { return m_pControl; }
    SVideoRenderWnd* GetRenderWnd() const { return m_pRender; }
    CPopupVideoViewDlg* GetPopupDlg() const { return m_pPopup; }

    // The grid's per-user events, for the control bar (control side).
    void UpdateAllButtons();
    void PlayOrnamentAnimation(UsAnimationInfo* info);
    void PlayMedalAnimation(UsAnimationInfo* info);
    void PlayBlocksAnimation(UsBlocksInfo* info);
    void UpdateMedal();
    void UpdateOrnament();
    void RefreshControlBar();

    // Binder: 0 volume level, 1 signal level (control side).
    int OnBinderEvent(int type, intptr_t arg, void* data) override;
    bool Bind(IBinderObj* other) override;

    BOOL SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                      BOOL bLoading = FALSE) override;
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

protected:
    int OnCreate(LPVOID) override;
    void OnDestroy() override;
    void OnMouseHover();
    void OnMouseLeave();
    bool OnRenderViewEvent(SOUI::EventArgs* evt);

private:
    int m_nMode = 0;
    int m_nVideoType = 2;
    int m_nIndex = 0;
    SOUI::SAutoRefPtr<CAgoraUser> m_pUser;
    SVideoControlWnd* m_pControl = nullptr;
    SVideoRenderWnd* m_pRender = nullptr;
    SVideoOccupyWnd* m_pOccupy = nullptr;
    CPopupVideoViewDlg* m_pPopup = nullptr;
};

}  // namespace KESTRIN
