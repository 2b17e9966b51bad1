// Plays the end-of-lesson bell when its timer fires; the session logic sets
// the interval to the time left until the bell.
#pragma once

#include <string>

#include "CAbstractTimer.h"

class PlayBellTimer : public CAbstractTimer {
public:
    PlayBellTimer();
    ~PlayBellTimer() override;

    void DoAction() override;

    const std::wstring& GetSoundFile() const { return m_soundFile; }

    // The folder of the program's sounds, with a trailing separator: the
    // program's folder + "Resources/".
    static std::wstring GetResourcesDir();

private:
    std::wstring m_soundFile;
};
