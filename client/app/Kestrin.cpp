// The program entry on this platform: wWinMain reads the command line as
// Windows hands it over (GetCommandLineW).
#include <clocale>

#include "CCompilerPluginHelper.h"
#include "CDevCppPluginHelper.h"
#include "FileVersion.h"
#include "KestrinMain.h"

#ifndef KES_KESTRIN_VERSION
#define KES_KESTRIN_VERSION "1.0.3.7"
#endif
KES_VERSION_NOTE(KES_KESTRIN_VERSION);

int main(int /*argc*/, char** /*argv*/) {
    setlocale(LC_ALL, "");
    // The client's own tool helpers exist before start-up, so the manager finds
    // them in the helper registry from the first look-up on.
    CCompilerPluginHelper::GetInstance();
    CDevCppPluginHelper::GetInstance();
    return wWinMain(nullptr, nullptr, GetCommandLineW(), 1 /* SW_SHOWNORMAL */);
}
