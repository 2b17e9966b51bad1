// Helpers that adapt the client to the machine it runs on: DPI awareness,
// the display scale for the user interface and the browser, the Windows
// version as a code and a short name, the browser User-Agent, the WebGL
// fallback switch, the size of the work area and the taskbar identity of a
// window. They run on the user interface thread; cached answers are computed
// once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "MachineFacts.h"

// Version codes of GetOSVersionCode.
enum {
    OS_VERSION_WIN10 = 0,
    OS_VERSION_WIN81 = 1,
    OS_VERSION_WIN8 = 2,
    OS_VERSION_VISTA = 3,
    OS_VERSION_WIN7 = 4,
    OS_VERSION_XP = 5,
    OS_VERSION_UNKNOWN = 6,
};

// 1 when user32's "SetProcessDpiAwarenessInternal" exists and accepts level.
int CallSetProcessDpiAwarenessInternal(int level);
// 1 when user32's "SetProcessDPIAware" exists and succeeds.
int CallSetProcessDPIAware();
// Start-up: per-monitor awareness, falling back to system awareness, with
// one log line for each attempt. True when either worked.
bool SetProcessDpiAwarenessWrapper();

// 96 dpi is 1.0.
double DpiToScale(int dpi);
// The largest scale of the table not above the dpi's scale whose logical
// screen (each side divided by the scale) has at least `pixels` pixels,
// stepping down to 1.0 at the least. Below 1.0 the dpi's own scale is kept.
double PickScaleFactor(int dpi, int width, int height, int64_t pixels);
// PickScaleFactor for this screen and the monitor's dpi.
double GetFitScaleFactor(int64_t pixels);
// The user interface's default scale in percent: the fitted scale for a
// logical screen of 1440000 pixels, snapped to a scale the skins are made
// for (SOUI::SSkinPool::NormalizeScale).
int GetNormalizedUIScale();
// Whether the screen in logical pixels has more than `pixels` pixels.
bool IsLogicalScreenLargerThan(int64_t pixels);
// 1 when the primary work area is at most 799 pixels high (cached).
int IsWorkAreaSmall();

// The version code; `versionText`, when given, receives "major.minor" of the
// numbers that decided.
int GetOSVersionCode(std::wstring* versionText = nullptr);
// "Win10", "Win8.1", "Win8", "WinVista", "Win7", "WinXP", or "".
std::wstring GetOSName();
bool IsVistaOrLater();
bool IsWin8OrLater();

// Builds the browser's User-Agent, hands it to the browser's start-up
// (SetCefUserAgent, which keeps it in g_strUserAgent) and returns it.
// role: 1 teacher, 2 assistant, anything else student.
std::wstring InitUserAgent(int role, const std::wstring& osName, const std::wstring& fileVersion);

// The taskbar identity of a window: sets its application user-model id
// through the window's property store, or clears it when `id` is null or
// empty, and commits. Failures (no such window, a window of another process)
// are ignored: the window simply keeps the default grouping.
void SetWindowAppUserModelID(HWND window, const wchar_t* id);

void SetWebglCompatible(bool compatible);
bool IsWebglCompatible();

// Tests: forget the cached version and work-area answers.
void ResetSystemHelperCachesForTesting();
