#include "SVideoWrapWnd.h"

#include "CMediaEngineHolder.h"

namespace KESTRIN {

void SVideoWrapWnd::BindRenderWindow(uint32_t uid, uint32_t ownUid, HWND renderWnd) {
    if (uid == ownUid) {
        CMediaEngineHolder::GetInstance()->SetupLocalVideo(uid, renderWnd);
    } else {
        CMediaEngineHolder::GetInstance()->SetupRemoteVideo(uid, renderWnd);
    }
}

void SVideoWrapWnd::ShowBigStream(uint32_t uid, bool big) {
    CMediaEngineHolder::GetInstance()->SetRemoteVideoStreamType(uid, big);
}

}  // namespace KESTRIN
