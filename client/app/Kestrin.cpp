// The program entry on this platform: wWinMain reads the command line as
// Windows hands it over (GetCommandLineW).
#include <clocale>

#include "FileVersion.h"
#include "KestrinMain.h"

#ifndef KES_KESTRIN_VERSION
#define KES_KESTRIN_VERSION "1.0.3.7"
#endif
KES_VERSION_NOTE(KES_KESTRIN_VERSION);

int main(int /*argc*/, char** /*argv*/) {
    setlocale(LC_ALL, "");
    return wWinMain(nullptr, nullptr, GetCommandLineW(), 1 /* SW_SHOWNORMAL */);
}
