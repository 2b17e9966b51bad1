#include "PlaySound.h"

#include <fstream>
#include <string>

#include "KesWideText.h"

BOOL PlaySoundW(LPCWSTR sound, HMODULE /*module*/, DWORD flags) {
    if (sound == nullptr) {
        return TRUE;  // stops whatever plays: nothing does here
    }
    if ((flags & SND_FILENAME) == 0) {
        return FALSE;
    }
    std::ifstream file(KesWin32::WideToUtf8(sound), std::ios::binary);
    return file.good() ? TRUE : FALSE;
}
