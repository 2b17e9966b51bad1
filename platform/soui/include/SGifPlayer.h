// An animated GIF control; it keeps its skin name, nothing plays.
#pragma once

#include "SWindow.h"

namespace SOUI {

class SGifPlayer : public SWindow {
    SOUI_CLASS_NAME(SGifPlayer, SWindow, L"gifplayer")
public:
    BOOL PlayGifFile(const wchar_t* path) {
        m_strFile = path ? path : L"";
        return !m_strFile.empty();
    }
    const SStringW& GetGifFile() const { return m_strFile; }

private:
    SStringW m_strFile;
};

}  // namespace SOUI
