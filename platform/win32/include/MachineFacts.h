// Facts about the machine that the program adapts to: the user's interface
// language, the screen's size and DPI, the Windows version, the work area and
// the DPI awareness of the process. This platform has no such facts of its
// own, so they come from one provider with defaults for a Linux desktop
// (1920 x 1080 at 96 dpi, Windows 10.0 numbers, the language of $LANG) and
// setters for tests. The Win32 calls below read it, and the provider puts the
// run-time looked-up functions into the built-in libraries:
//   ntdll.dll   RtlGetNtVersionNumbers
//   user32.dll  SetProcessDpiAwarenessInternal, SetProcessDPIAware
//   Shcore.dll  GetProcessDpiAwareness, GetDpiForMonitor
#pragma once

#include "KesWinDef.h"
#include "KesWinUser.h"

#include "Guid.h"

typedef WORD LANGID;
struct HDC__;
typedef HDC__* HDC;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;

#define HORZRES 8
#define VERTRES 10
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
// The largest window a user can size: the screen and a sizing frame on each
// side.
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SPI_GETSCREENSAVEACTIVE 0x0010u
#define SPI_SETSCREENSAVEACTIVE 0x0011u
#define SPI_GETWORKAREA 0x0030u
#define SPI_GETDRAGFULLWINDOWS 0x0026u
#define SPI_SETDRAGFULLWINDOWS 0x0025u
#define SPIF_UPDATEINIFILE 0x0001u
#define SPIF_SENDCHANGE 0x0002u
#define SPIF_SENDWININICHANGE SPIF_SENDCHANGE
#define MONITOR_DEFAULTTONULL 0x0u
#define MONITOR_DEFAULTTOPRIMARY 0x1u
#define MONITOR_DEFAULTTONEAREST 0x2u
#define VER_PLATFORM_WIN32_NT 2u
#define VER_NT_WORKSTATION 1u
#define VER_NT_DOMAIN_CONTROLLER 2u
#define VER_NT_SERVER 3u
#ifndef E_INVALIDARG
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#endif
#ifndef E_ACCESSDENIED
#define E_ACCESSDENIED static_cast<HRESULT>(0x80070005u)
#endif

typedef struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

typedef enum PROCESS_DPI_AWARENESS : int {
    PROCESS_DPI_UNAWARE = 0,
    PROCESS_SYSTEM_DPI_AWARE = 1,
    PROCESS_PER_MONITOR_DPI_AWARE = 2
} PROCESS_DPI_AWARENESS;

typedef enum MONITOR_DPI_TYPE : int {
    MDT_EFFECTIVE_DPI = 0,
    MDT_ANGULAR_DPI = 1,
    MDT_RAW_DPI = 2,
    MDT_DEFAULT = MDT_EFFECTIVE_DPI
} MONITOR_DPI_TYPE;

// Signatures of the looked-up functions.
typedef void(WINAPI* PFN_RtlGetNtVersionNumbers)(DWORD* major, DWORD* minor, DWORD* build);
typedef HRESULT(WINAPI* PFN_SetProcessDpiAwarenessInternal)(int level);
typedef BOOL(WINAPI* PFN_SetProcessDPIAware)();
typedef HRESULT(WINAPI* PFN_GetProcessDpiAwareness)(HANDLE process, PROCESS_DPI_AWARENESS* value);
typedef HRESULT(WINAPI* PFN_GetDpiForMonitor)(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpiX,
                                              UINT* dpiY);

LANGID GetUserDefaultUILanguage();
// The calling thread's interface language; the user's language until set.
LANGID SetThreadUILanguage(LANGID language);
LANGID GetThreadUILanguage();

// A device context of the screen (any window gives the screen's here).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);

// Fonts and text measure (gdi/Fonts.cpp). There is no rasteriser behind
// them: a font is its height, and a text is measured by a fixed width per
// character class, so that layouts that shorten text are the same on every
// machine. With h = |lfHeight| (16 when 0):
//   CJK and other wide characters (U+1100 and above, except U+FF61..U+FFDC,
//   the half-width forms)                 h
//   'W', 'M', 'm', 'w', '@'               (h * 3 + 3) / 4
//   other upper-case ASCII letters, digits (h + 1) / 2 + 1
//   'i', 'l', 'j', 'I', '.', ',', ':', ';', '\'', '!', '|'   (h + 3) / 4
//   blank                                 (h + 2) / 3
//   anything else                         (h + 1) / 2
// Bold (lfWeight >= 600) adds 1 per character. The height of the extent is
// h. A DC measures with the font selected into it; the screen DC starts with
// a 16-pixel font.
struct HFONT__;
typedef HFONT__* HFONT;
typedef void* HGDIOBJ;
typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;
#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0x00
#define FF_SWISS 0x20
#define HGDI_ERROR reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1))
typedef struct tagLOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *LPLOGFONTW;
// NULL for a null description.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Selects a font into a DC and answers the one selected before; NULL for an
// unknown DC or object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for an unknown object. A font still selected into a DC is deleted
// too; the DC then measures with its first font again.
BOOL DeleteObject(HGDIOBJ object);
// The extent of the first `count` characters of text; FALSE for an unknown
// DC, a null text with a count above 0, or a negative count.
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, LPSIZE size);
int GetSystemMetrics(int index);
// The primary (and only) monitor; NULL with MONITOR_DEFAULTTONULL.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);

// Fills OSVERSIONINFOW or, when the size says so, OSVERSIONINFOEXW.
BOOL GetVersionExW(LPOSVERSIONINFOW info);

// SPI_GETWORKAREA: pv is a RECT. SPI_GETSCREENSAVEACTIVE: pv is a BOOL.
// SPI_SETSCREENSAVEACTIVE: param is the new value (TRUE or FALSE), pv is
// unused; it changes the machine fact (winIni is accepted: there is no user
// profile and nobody to tell here). SPI_GETDRAGFULLWINDOWS: pv is a BOOL;
// SPI_SETDRAGFULLWINDOWS: param is the new value. The drag setting belongs
// to this process here (on by default), so programs that switch it off for
// their own windows never change another's. Other actions:
// ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID pv, UINT winIni);

#ifdef __cplusplus
#include <string>
#include <vector>

namespace MachineFacts {

struct Facts {
    LANGID uiLanguage = 1033;
    int screenWidth = 1920;  // HORZRES, SM_CXSCREEN
    int screenHeight = 1080;
    int screenDpi = 96;    // LOGPIXELSX/Y of the screen device context
    UINT monitorDpi = 96;  // effective dpi of the monitor (GetDpiForMonitor)
    RECT workArea = {0, 0, 1920, 1040};
    // The screen saver's switch (SPI_GET/SETSCREENSAVEACTIVE).
    BOOL screenSaverActive = TRUE;
    DWORD osMajor = 10;
    DWORD osMinor = 0;
    DWORD osBuild = 19045;
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    BYTE productType = VER_NT_WORKSTATION;
    // Which looked-up functions the built-in libraries export.
    bool hasRtlGetNtVersionNumbers = true;
    bool hasSetProcessDpiAwarenessInternal = true;
    bool hasSetProcessDPIAware = true;
    bool hasGetProcessDpiAwareness = true;
    bool hasGetDpiForMonitor = true;
    // The process's DPI awareness, changed by the awareness calls.
    int processDpiAwareness = PROCESS_DPI_UNAWARE;
};

// The defaults of this machine; the language follows LC_ALL, LC_MESSAGES or
// LANG ("zh_CN" 2052, "de" 1031, ..., otherwise 1033).
Facts Defaults();
Facts Get();
// Tests: replace the facts (the exports follow the has* flags).
void SetForTesting(const Facts& facts);
void ResetForTesting();

// The machine's cameras, microphones and speakers. "file" (cameras): a JPEG
// that the camera sends as it is; (microphones) a WAV whose samples a
// recording holds; "busy": the camera cannot be started; "level"
// (microphones): the level heard, 120 when not given.
struct Device {
    std::string id;
    std::string name;
    bool isDefault = false;
    std::string file;
    bool busy = false;
    // Microphones: the level (0 to 255) that their test and the room report.
    int level = 120;
    // Cameras: the name of the person in front of it, written on its picture.
    std::string person = {};
};
struct Devices {
    std::vector<Device> cameras;
    std::vector<Device> microphones;
    std::vector<Device> speakers;
};
// Read at each call from the JSON file that KES_MACHINE_FACTS names
// ({"cameras": [{"id", "name", "default", "file", "busy", "person"}], "microphones":
// [... and "level"], "speakers": [...]}); without that variable one default device of
// each kind. A file that cannot be read or parsed gives no devices (and is
// logged); a malformed entry is skipped.
Devices ReadDevices();

}  // namespace MachineFacts
#endif
