/*
 * Shows the frames of a GIF held in memory as the states of a skin. LoadFromMemory decodes all
 * frames up front, and drawing then only picks one by index.
 */
#include "SSkinGif.h"

#include <vector>

#include "SGifFrames.h"

namespace SOUI {

struct SSkinGif::Frames {
    GifFrames gif;
};

SSkinGif::SSkinGif() = default;
SSkinGif::~SSkinGif() = default;

int SSkinGif::LoadFromMemory(const std::string& bytes) {
    // Decoded apart from m_frames, so bytes that fail to decode leave the current image in use.
    auto frames = std::make_shared<Frames>();
    if (!DecodeGifFrames(std::vector<uint8_t>(bytes.begin(), bytes.end()), false, frames->gif)) {
        return 0;
    }
    m_frames = frames;
    return GetStates();
}

int SSkinGif::GetFrameDelay(int iFrame) const {
    // Still images and indexes out of range give -1.
    if (!m_frames || m_frames->gif.frames.size() < 2 || iFrame < 0 ||
        static_cast<size_t>(iFrame) >= m_frames->gif.frames.size()) {
        return -1;
    }
    return m_frames->gif.delays[static_cast<size_t>(iFrame)];
}

CSize SSkinGif::GetSkinSize() {
    return m_frames ? CSize(m_frames->gif.width, m_frames->gif.height) : CSize(0, 0);
}

int SSkinGif::GetStates() {
    return m_frames ? static_cast<int>(m_frames->gif.frames.size()) : 0;
}

void SSkinGif::DrawByIndex(IRenderTarget* pRT, LPCRECT rcDraw, int iState, BYTE byAlpha) {
    // GetStates is 0 while nothing is loaded, so this range check also keeps m_frames from being
    // followed when null.
    if (!pRT || !rcDraw || iState < 0 || iState >= GetStates()) {
        return;
    }
    const GifFrames& gif = m_frames->gif;
    pRT->DrawBitmapEx(*rcDraw, gif.frames[static_cast<size_t>(iState)].data(), gif.width, gif.height, byAlpha,
                      true);
}

}  // namespace SOUI
