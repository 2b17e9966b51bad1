#include "SGifPlayer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "IRenderTarget.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SGifFrames.h"
#include "SWindowPainter.h"

namespace SOUI {

struct SGifPlayer::GifAnimation {
    GifFrames frames;
};

BOOL SGifPlayer::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    BOOL handled = SWindow::SetAttribute(name, value, bLoading);
    if (name == L"skin") {
        _LoadSkin(value);
    }
    return handled;
}

void SGifPlayer::_LoadSkin(const SStringW& name) {
    const bool showsSkin = !m_gif && !m_aniSkin;
    if (showsSkin) {
        KillTimer(TIMER_NEXT_FRAME);
        m_iCurFrame = 0;
    }
    m_skinGif = nullptr;
    if (name.empty()) {
        return;
    }
    SStringW kind;
    std::string bytes;
    if (!SWindowPainter::ReadSkinSource(name, &kind, &bytes)) {
        Loglane::ErrorLog("SGifPlayer(%s): skin \"%s\" is not among the resources", S_CW2A(GetName()).c_str(),
                          S_CW2A(name).c_str());
        return;
    }
    if (kind != L"gif") {
        Loglane::ErrorLog("SGifPlayer(%s): skin \"%s\" is a \"%s\", no animation", S_CW2A(GetName()).c_str(),
                          S_CW2A(name).c_str(), S_CW2A(kind).c_str());
        return;
    }
    SAutoRefPtr<SSkinGif> skin;
    SApplication* app = SApplication::getSingletonPtr();
    if (ISkinObj* made = app ? app->CreateSkinByName(L"gif") : nullptr) {
        if (auto* gif = dynamic_cast<SSkinGif*>(made)) {
            skin = gif;
        }
        made->Release();
    }
    if (!skin) {
        skin.Attach(new SSkinGif());
    }
    if (skin->LoadFromMemory(bytes) <= 0) {
        Loglane::ErrorLog("SGifPlayer(%s): skin \"%s\" is not a readable GIF", S_CW2A(GetName()).c_str(),
                          S_CW2A(name).c_str());
        return;
    }
    m_skinGif = skin;
    if (showsSkin) {
        m_bPlaying = TRUE;
        _ArmNextFrame();
        Invalidate();
    }
}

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
    Start();
    Invalidate();
    return TRUE;
}

int SGifPlayer::GetFrameCount() const {
    if (m_gif) {
        return static_cast<int>(m_gif->frames.frames.size());
    }
    if (m_aniSkin) {
        return m_aniSkin->GetStates();
    }
    return m_skinGif ? m_skinGif->GetStates() : 0;
}

int SGifPlayer::_CurrentDelayMs() const {
    if (GetFrameCount() < 2) {
        return -1;
    }
    if (m_gif) {
        return m_gif->frames.delays[static_cast<size_t>(m_iCurFrame)] * 10;
    }
    if (m_aniSkin) {
        return m_aniSkin->GetFrameDelay(m_iCurFrame) * 10;
    }
    return m_skinGif->GetFrameDelay(m_iCurFrame) * 10;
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
    Start();
    Invalidate();
    return TRUE;
}

void SGifPlayer::Stop() {
    const bool changes = m_aniSkin || m_gif || m_iCurFrame != 0;
    KillTimer(TIMER_NEXT_FRAME);
    m_bPlaying = FALSE;
    m_aniSkin = nullptr;
    m_gif.reset();
    m_iCurFrame = 0;
    if (changes && !m_bDestroying) {
        Invalidate();
    }
}

void SGifPlayer::Start() {
    m_bPlaying = TRUE;
    _ArmNextFrame();
}

void SGifPlayer::_ArmNextFrame() {
    int delay = _CurrentDelayMs();
    if (!m_bPlaying || delay < 0 || !IsVisible(TRUE)) {
        return;  // a hidden player goes on when it is shown (WM_SHOWWINDOW)
    }
    SetTimer(TIMER_NEXT_FRAME, static_cast<UINT>(delay > 10 ? delay : 10));
}

void SGifPlayer::_Paint(IRenderTarget* rt) {
    CRect rc = GetWindowRect();
    if (m_gif) {
        const GifFrames& gif = m_gif->frames;
        rt->DrawBitmapEx(rc, gif.frames[static_cast<size_t>(m_iCurFrame)].data(), gif.width, gif.height, 0xFF,
                         true);
    } else if (m_aniSkin) {
        m_aniSkin->DrawByIndex(rt, &rc, m_iCurFrame);
    } else if (m_skinGif) {
        // The animation keeps its proportions, centred: a loading spinner in
        // a wide row stays round.
        const CSize size = m_skinGif->GetSkinSize();
        if (size.cx <= 0 || size.cy <= 0 || rc.IsRectEmpty()) {
            return;
        }
        const double scale = std::min(double(rc.Width()) / size.cx, double(rc.Height()) / size.cy);
        const int w = std::max(1, static_cast<int>(size.cx * scale + 0.5));
        const int h = std::max(1, static_cast<int>(size.cy * scale + 0.5));
        CRect fit(rc.left + (rc.Width() - w) / 2, rc.top + (rc.Height() - h) / 2, 0, 0);
        fit.right = fit.left + w;
        fit.bottom = fit.top + h;
        m_skinGif->DrawByIndex(rt, &fit, m_iCurFrame);
    }
}

BOOL SGifPlayer::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == WM_TIMER && wParam == TIMER_NEXT_FRAME) {
        KillTimer(TIMER_NEXT_FRAME);
        if (GetFrameCount() > 0 && IsVisible(TRUE)) {
            m_iCurFrame = (m_iCurFrame + 1) % GetFrameCount();
            _ArmNextFrame();
            Invalidate();
        }
        lResult = 0;
        return TRUE;
    }
    if (uMsg == WM_SHOWWINDOW && wParam) {
        _ArmNextFrame();
    }
    if (uMsg == WM_PAINT && (m_aniSkin || m_gif || m_skinGif) && wParam) {
        _Paint(reinterpret_cast<IRenderTarget*>(wParam));
        lResult = 0;
        return TRUE;
    }
    if (uMsg == WM_DESTROY) {
        Stop();
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

}  // namespace SOUI
