// One user of the room, as the video grid and the role logic see it.
// Reference-counted: the user list holds one reference, and whoever keeps a
// user beyond a call adds its own.
#pragma once

#include <string>

#include "TObjRefImpl.h"

class CAgoraUser : public SOUI::TObjRefImpl<SOUI::IObjRef> {
public:
    CAgoraUser(int uid, const wchar_t* name, int role);

    void ResetState(int state);

    int GetUid() const { return m_uid; }
    const wchar_t* GetName() const { return m_name.c_str(); }
    int GetRole() const { return m_role; }
    void SetOrder(int order) { m_order = order; }
    int GetOrder() const { return m_order; }
    void SetState(int state) { m_state = state; }
    int GetState() const { return m_state; }
    int GetAudioMarker() const { return m_audioMarker; }
    void SetBrushState(int state) { m_brushState = state; }
    int GetBrushState() const { return m_brushState; }
    void SetMicrophoneOpen(bool open);
    bool IsMicrophoneOpen() const { return m_microphoneOpen != 0; }
    void SetCameraOpen(bool open) { m_cameraOpen = open ? 1 : 0; }
    bool IsCameraOpen() const { return m_cameraOpen != 0; }
    void SetSharing(bool sharing) { m_sharing = sharing ? 1 : 0; }
    bool IsSharing() const { return m_sharing != 0; }
    void SetShareType(int type) { m_shareType = type; }
    int GetShareType() const { return m_shareType; }
    void SetFirstFrameShown(bool shown) { m_firstFrameShown = shown ? 1 : 0; }
    bool IsFirstFrameShown() const { return m_firstFrameShown != 0; }
    int GetCameraState() const { return m_cameraState; }
    void SetInPopupWnd(bool in) { m_inPopupWnd = in ? 1 : 0; }
    bool IsInPopupWnd() const { return m_inPopupWnd != 0; }
    void SetPopupMode(int mode) { m_popupMode = mode; }
    int GetPopupMode() const { return m_popupMode; }
    void SetPopupParam(int first, int second) {
        m_popupParam[0] = first;
        m_popupParam[1] = second;
    }
    void GetPopupParam(int& first, int& second) const {
        first = m_popupParam[0];
        second = m_popupParam[1];
    }
    void SetEnterHandled(bool handled) { m_enterHandled = handled ? 1 : 0; }
    bool IsEnterHandled() const { return m_enterHandled != 0; }
    int GetSortKey() const { return m_sortKey; }
    int GetSortWeight() const { return m_sortWeight; }

    // ---- what the video tiles read: the popped-out flag, the first frame
    // and the video's size (the popped-out window is sized by it).
    bool IsPopupView() const { return m_inPopupWnd != 0; }
    void SetPopupView(int value) { m_inPopupWnd = value != 0 ? 1 : 0; }
    bool HasVideoFrame() const { return m_firstFrameShown != 0; }
    void SetHasVideoFrame(bool has) { m_firstFrameShown = has ? 1 : 0; }
    void GetVideoSize(int& width, int& height) const {
        width = m_videoWidth;
        height = m_videoHeight;
    }
    void SetVideoSize(int width, int height) {
        m_videoWidth = width;
        m_videoHeight = height;
    }
    // ---- end of the video tiles' block

    // key = state * 100 + sort weight - order; stored and returned.
    int UpdateSortKey();

protected:
    // Only the last Release deletes a user.
    ~CAgoraUser() override = default;

private:
    int m_uid;
    std::wstring m_name;
    int m_role;
    int m_order = 0;
    int m_state = 1;
    int m_audioMarker = 0;
    int m_brushState = 0;
    int m_microphoneOpen = 1;
    int m_cameraOpen = 1;
    int m_sharing = 0;
    int m_shareType = 0;
    int m_firstFrameShown = 0;
    int m_cameraState = 1;
    int m_inPopupWnd = 0;
    int m_popupMode = 0;
    int m_popupParam[2] = {0, 0};
    int m_enterHandled = 0;
    int m_sortKey = 0;
    int m_sortWeight = 0;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
};
