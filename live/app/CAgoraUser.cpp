#include "CAgoraUser.h"

CAgoraUser::CAgoraUser(int uid, const wchar_t* name, int role)
    : m_uid(uid), m_name(name != nullptr ? name : L""), m_role(role), m_sortWeight(role == 1 ? 1000 : 0) {
    ResetState(1);
}

void CAgoraUser::ResetState(int state) {
    m_state = state;
    if (state == 1) {
        m_enterHandled = 0;
    }
    m_audioMarker = 0;
    m_brushState = 0;
    m_microphoneOpen = 1;
    m_cameraOpen = 1;
    m_sharing = 0;
    m_firstFrameShown = 0;
    m_cameraState = 1;
    m_inPopupWnd = 0;
    m_popupMode = 0;
}

void CAgoraUser::SetMicrophoneOpen(bool open) {
    m_microphoneOpen = open ? 1 : 0;
    m_audioMarker = open ? 1 : -1;
}

int CAgoraUser::UpdateSortKey() {
    m_sortKey = m_state * 100 + m_sortWeight - m_order;
    return m_sortKey;
}
