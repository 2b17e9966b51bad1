#include "SGifPlayer.h"

#include "IRenderTarget.h"
#include "SApplication.h"

namespace SOUI {

BOOL SGifPlayer::PlayAPNGFile(const wchar_t* path) {
    Stop();
    m_strFile = path ? path : L"";
    if (m_strFile.empty()) {
        return FALSE;
    }
    SAutoRefPtr<SSkinAPNG> skin;
    SApplication* app = SApplication::getSingletonPtr();
    if (ISkinObj* made = app ? app->CreateSkinByName(L"apng") : nullptr) {
        if (auto* apng = dynamic_cast<SSkinAPNG*>(made)) {
            skin = apng;
        }
        made->Release();
    }
    if (!skin) {
        skin.Attach(new SSkinAPNG());
    }
    skin->SetAttribute(L"filterLevel", L"high");
    if (skin->LoadFromFile(m_strFile.c_str()) <= 0) {
        return FALSE;
    }
    m_aniSkin = skin;
    m_iCurFrame = 0;
    _ArmNextFrame();
    Invalidate();
    return TRUE;
}

void SGifPlayer::Stop() {
    KillTimer(TIMER_NEXT_FRAME);
    m_aniSkin = nullptr;
    m_iCurFrame = 0;
}

void SGifPlayer::_ArmNextFrame() {
    if (!m_aniSkin || m_aniSkin->GetStates() < 2) {
        return;
    }
    int delay = m_aniSkin->GetFrameDelay(m_iCurFrame) * 10;
    SetTimer(TIMER_NEXT_FRAME, static_cast<UINT>(delay > 10 ? delay : 10));
}

BOOL SGifPlayer::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == WM_TIMER && wParam == TIMER_NEXT_FRAME) {
        KillTimer(TIMER_NEXT_FRAME);
        if (m_aniSkin && m_aniSkin->GetStates() > 0) {
            m_iCurFrame = (m_iCurFrame + 1) % m_aniSkin->GetStates();
            _ArmNextFrame();
            Invalidate();
        }
        lResult = 0;
        return TRUE;
    }
    if (uMsg == WM_PAINT && m_aniSkin && wParam) {
        CRect rc = GetWindowRect();
        m_aniSkin->DrawByIndex(reinterpret_cast<IRenderTarget*>(wParam), &rc, m_iCurFrame);
        lResult = 0;
        return TRUE;
    }
    if (uMsg == WM_DESTROY) {
        Stop();
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

}  // namespace SOUI
