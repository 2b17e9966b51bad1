#include "SGifPlayer.h"

#include <fstream>
#include <iterator>

#include "IRenderTarget.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SGifFrames.h"

namespace SOUI {

struct SGifPlayer::GifAnimation {
    GifFrames frames;
};

BOOL SGifPlayer::PlayGifFile(const wchar_t* path) {
    Stop();
    m_strFile = path ? path : L"";
    if (m_strFile.empty()) {
        return FALSE;
    }
    const std::string file = KesWin32::WideToUtf8(m_strFile.c_str());
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto gif = std::make_shared<GifAnimation>();
    if (!in || !DecodeGifFrames(bytes, false, gif->frames)) {
        Loglane::ErrorLog("SGifPlayer::PlayGifFile(%s): not a readable GIF", file.c_str());
        return FALSE;
    }
    m_gif = gif;
    m_iCurFrame = 0;
    _ArmNextFrame();
    Invalidate();
    return TRUE;
}

int SGifPlayer::GetFrameCount() const {
    if (m_gif) {
        return static_cast<int>(m_gif->frames.frames.size());
    }
    return m_aniSkin ? m_aniSkin->GetStates() : 0;
}

int SGifPlayer::_CurrentDelayMs() const {
    if (GetFrameCount() < 2) {
        return -1;
    }
    if (m_gif) {
        return m_gif->frames.delays[static_cast<size_t>(m_iCurFrame)] * 10;
    }
    return m_aniSkin->GetFrameDelay(m_iCurFrame) * 10;
}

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
    m_gif.reset();
    m_iCurFrame = 0;
}

void SGifPlayer::_ArmNextFrame() {
    int delay = _CurrentDelayMs();
    if (delay < 0) {
        return;
    }
    SetTimer(TIMER_NEXT_FRAME, static_cast<UINT>(delay > 10 ? delay : 10));
}

BOOL SGifPlayer::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == WM_TIMER && wParam == TIMER_NEXT_FRAME) {
        KillTimer(TIMER_NEXT_FRAME);
        if (GetFrameCount() > 0) {
            m_iCurFrame = (m_iCurFrame + 1) % GetFrameCount();
            _ArmNextFrame();
            Invalidate();
        }
        lResult = 0;
        return TRUE;
    }
    if (uMsg == WM_PAINT && (m_aniSkin || m_gif) && wParam) {
        CRect rc = GetWindowRect();
        auto* rt = reinterpret_cast<IRenderTarget*>(wParam);
        if (m_gif) {
            const GifFrames& gif = m_gif->frames;
            rt->DrawBitmapEx(rc, gif.frames[static_cast<size_t>(m_iCurFrame)].data(), gif.width, gif.height,
                             0xFF, true);
        } else {
            m_aniSkin->DrawByIndex(rt, &rc, m_iCurFrame);
        }
        lResult = 0;
        return TRUE;
    }
    if (uMsg == WM_DESTROY) {
        Stop();
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

}  // namespace SOUI
