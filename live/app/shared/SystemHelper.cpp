#include "SystemHelper.h"

#include <atomic>
#include <cstdio>

#include "CefProcess.h"
#include "Loglane.h"
#include "SSkinPool.h"

namespace {

const double kScaleTable[] = {6.0, 5.5,  5.0, 4.5,  4.0, 3.5,  3.0, 2.75,
                              2.5, 2.25, 2.0, 1.75, 1.5, 1.25, 1.0, 0};

std::atomic<bool> g_webglCompatible{false};
int g_workAreaSmall = -1;  // not yet computed

struct VersionCache {
    bool filled = false;
    OSVERSIONINFOEXW info = {};
};
VersionCache g_vistaVersion;
VersionCache g_win8Version;

const OSVERSIONINFOEXW& CachedVersion(VersionCache& cache) {
    if (!cache.filled) {
        cache.info = OSVERSIONINFOEXW();
        cache.info.dwOSVersionInfoSize = sizeof(cache.info);
        GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&cache.info));
        cache.filled = true;
    }
    return cache.info;
}

std::wstring VersionText(DWORD major, DWORD minor) {
    wchar_t text[32];
    swprintf(text, sizeof(text) / sizeof(text[0]), L"%d.%d", static_cast<int>(major),
             static_cast<int>(minor));
    return text;
}

int64_t LogicalSize(int width, int height, double scale) {
    return static_cast<int64_t>(static_cast<int>(width / scale)) * static_cast<int>(height / scale);
}

// The effective dpi of the monitor nearest to the desktop window, through
// Shcore's function looked up at run time; 0 when it cannot be read.
UINT MonitorDpi() {
    UINT dpiX = 0;
    UINT dpiY = 0;
    HMODULE shcore = LoadLibraryW(L"Shcore.dll");
    if (shcore == nullptr) {
        return 0;
    }
    PFN_GetDpiForMonitor getDpi =
        reinterpret_cast<PFN_GetDpiForMonitor>(GetProcAddress(shcore, "GetDpiForMonitor"));
    if (getDpi != nullptr) {
        HMONITOR monitor = MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTONEAREST);
        if (getDpi(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY) != S_OK) {
            dpiX = 0;
        }
    }
    FreeLibrary(shcore);
    return dpiX;
}

int ScreenCaps(int index) {
    HDC dc = GetDC(nullptr);
    int value = GetDeviceCaps(dc, index);
    ReleaseDC(nullptr, dc);
    return value;
}

}  // namespace

int CallSetProcessDpiAwarenessInternal(int level) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) {
        return 0;
    }
    PFN_SetProcessDpiAwarenessInternal setAwareness = reinterpret_cast<PFN_SetProcessDpiAwarenessInternal>(
        GetProcAddress(user32, "SetProcessDpiAwarenessInternal"));
    return setAwareness != nullptr && setAwareness(level) >= 0 ? 1 : 0;
}

int CallSetProcessDPIAware() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) {
        return 0;
    }
    PFN_SetProcessDPIAware setAware =
        reinterpret_cast<PFN_SetProcessDPIAware>(GetProcAddress(user32, "SetProcessDPIAware"));
    return setAware != nullptr && setAware() ? 1 : 0;
}

bool SetProcessDpiAwarenessWrapper() {
    if (CallSetProcessDpiAwarenessInternal(PROCESS_PER_MONITOR_DPI_AWARE)) {
        Loglane::InfoLog("SetProcessDpiAwarenessWrapper Success!");
        return true;
    }
    Loglane::InfoLog("SetProcessDpiAwarenessWrapper failed!");
    if (CallSetProcessDPIAware()) {
        Loglane::InfoLog("SetProcessDPIAwareWrapper Success!");
        return true;
    }
    Loglane::InfoLog("SetProcessDPIAwareWrapper failed!");
    return false;
}

double DpiToScale(int dpi) {
    return dpi * 100.0 / 96.0 / 100.0;
}

double PickScaleFactor(int dpi, int width, int height, int64_t pixels) {
    double scale = DpiToScale(dpi);
    size_t index = 0;
    while (kScaleTable[index] > 0 && kScaleTable[index] > scale) {
        ++index;
    }
    int64_t logical = 0;
    if (kScaleTable[index] > 0) {
        scale = kScaleTable[index];
        logical = LogicalSize(width, height, scale);
    }
    while (logical < pixels && kScaleTable[index] > 0 && scale > 0) {
        if (kScaleTable[index + 1] <= 0) {
            break;  // 1.0 is the smallest scale used
        }
        ++index;
        scale = kScaleTable[index];
        logical = LogicalSize(width, height, scale);
    }
    return scale;
}

double GetFitScaleFactor(int64_t pixels) {
    int width = ScreenCaps(HORZRES);
    int height = ScreenCaps(VERTRES);
    int dpi = 0;
    if (IsWin8OrLater()) {
        dpi = static_cast<int>(MonitorDpi());
    }
    if (dpi == 0) {
        dpi = ScreenCaps(LOGPIXELSX);
    }
    return PickScaleFactor(dpi, width, height, pixels);
}

int GetNormalizedUIScale() {
    return SOUI::SSkinPool::NormalizeScale(static_cast<int>(100 * GetFitScaleFactor(1440000)));
}

bool IsLogicalScreenLargerThan(int64_t pixels) {
    int width = ScreenCaps(HORZRES);
    int height = ScreenCaps(VERTRES);
    if (IsWin8OrLater()) {
        PROCESS_DPI_AWARENESS awareness = PROCESS_DPI_UNAWARE;
        HMODULE shcore = LoadLibraryW(L"Shcore.dll");
        if (shcore != nullptr) {
            PFN_GetProcessDpiAwareness getAwareness = reinterpret_cast<PFN_GetProcessDpiAwareness>(
                GetProcAddress(shcore, "GetProcessDpiAwareness"));
            if (getAwareness != nullptr && getAwareness(nullptr, &awareness) != S_OK) {
                awareness = PROCESS_DPI_UNAWARE;
            }
            FreeLibrary(shcore);
        }
        if (awareness == PROCESS_SYSTEM_DPI_AWARE || awareness == PROCESS_PER_MONITOR_DPI_AWARE) {
            UINT dpi = MonitorDpi();
            if (dpi == 0) {
                return true;
            }
            double scale = DpiToScale(static_cast<int>(dpi));
            width = static_cast<int>(width / scale);
            height = static_cast<int>(height / scale);
        } else if (awareness != PROCESS_DPI_UNAWARE) {
            return true;
        }
    } else {
        int dpi = ScreenCaps(LOGPIXELSX);
        if (dpi != 0) {
            double scale = DpiToScale(dpi);
            width = static_cast<int>(width / scale);
            height = static_cast<int>(height / scale);
        }
    }
    return static_cast<int64_t>(width) * height > pixels;
}

int IsWorkAreaSmall() {
    if (g_workAreaSmall < 0) {
        RECT area = {0, 0, 0, 0};
        if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
            g_workAreaSmall = area.bottom - area.top <= 799 ? 1 : 0;
        } else {
            g_workAreaSmall = 0;
        }
    }
    return g_workAreaSmall;
}

int GetOSVersionCode(std::wstring* versionText) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    PFN_RtlGetNtVersionNumbers getNumbers =
        ntdll == nullptr
            ? nullptr
            : reinterpret_cast<PFN_RtlGetNtVersionNumbers>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers"));
    if (getNumbers != nullptr) {
        DWORD major = 0;
        DWORD minor = 0;
        DWORD build = 0;
        getNumbers(&major, &minor, &build);
        if (versionText != nullptr) {
            *versionText = VersionText(major, minor);
        }
        if (major == 6 && minor == 3) {
            return OS_VERSION_WIN81;
        }
        if (major == 10 && minor == 0) {
            return OS_VERSION_WIN10;
        }
    }
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) {
        return OS_VERSION_UNKNOWN;
    }
    if (versionText != nullptr) {
        *versionText = VersionText(info.dwMajorVersion, info.dwMinorVersion);
    }
    const bool workstation = info.wProductType == VER_NT_WORKSTATION;
    switch (info.dwMajorVersion) {
        case 5:
            return OS_VERSION_XP;
        case 6:
            switch (info.dwMinorVersion) {
                case 0:
                    return workstation ? OS_VERSION_VISTA : OS_VERSION_UNKNOWN;
                case 1:
                    return workstation ? OS_VERSION_WIN7 : OS_VERSION_UNKNOWN;
                case 2:
                    return OS_VERSION_WIN8;
                case 3:
                    return OS_VERSION_WIN81;
                default:
                    return OS_VERSION_UNKNOWN;
            }
        case 10:
            return info.dwMinorVersion == 0 ? OS_VERSION_WIN10 : OS_VERSION_UNKNOWN;
        default:
            return OS_VERSION_UNKNOWN;
    }
}

std::wstring GetOSName() {
    switch (GetOSVersionCode()) {
        case OS_VERSION_WIN10:
            return L"Win10";
        case OS_VERSION_WIN81:
            return L"Win8.1";
        case OS_VERSION_WIN8:
            return L"Win8";
        case OS_VERSION_VISTA:
            return L"WinVista";
        case OS_VERSION_WIN7:
            return L"Win7";
        case OS_VERSION_XP:
            return L"WinXP";
        default:
            return std::wstring();
    }
}

bool IsVistaOrLater() {
    const OSVERSIONINFOEXW& info = CachedVersion(g_vistaVersion);
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 5;
}

bool IsWin8OrLater() {
    const OSVERSIONINFOEXW& info = CachedVersion(g_win8Version);
    return info.dwMajorVersion > 6 || (info.dwMajorVersion > 5 && info.dwMinorVersion > 1);
}

std::wstring InitUserAgent(int role, const std::wstring& osName, const std::wstring& fileVersion) {
    const wchar_t* roleWord = role == 1 ? L"teacher" : role == 2 ? L"assistant" : L"student";
    std::wstring version;
    GetOSVersionCode(&version);
    std::wstring userAgent =
        L"Mozilla/5.0 (Windows NT " + version +
        L"; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/59.0.3071.109 Safari/537.36 kestrin_" +
        roleWord + L"_" + osName + L"(" + fileVersion + L")";
    SetCefUserAgent(userAgent);
    return userAgent;
}

void SetWindowAppUserModelID(HWND window, const wchar_t* id) {
    // PKEY_AppUserModel_ID: the key the shell groups taskbar buttons by.
    static const PROPERTYKEY kAppUserModelId = {
        {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};
    IPropertyStore* store = nullptr;
    if (FAILED(SHGetPropertyStoreForWindow(window, IID_IPropertyStore, reinterpret_cast<void**>(&store))) ||
        store == nullptr) {
        return;
    }
    PROPVARIANT value;
    PropVariantInit(&value);  // empty: removes the id
    HRESULT result = S_OK;
    if (id != nullptr && id[0] != L'\0') {
        result = InitPropVariantFromString(id, &value);
    }
    if (SUCCEEDED(result) && SUCCEEDED(store->SetValue(kAppUserModelId, value))) {
        store->Commit();
    }
    PropVariantClear(&value);
    store->Release();
}

void SetWebglCompatible(bool compatible) {
    g_webglCompatible = compatible;
}

bool IsWebglCompatible() {
    return g_webglCompatible;
}

void ResetSystemHelperCachesForTesting() {
    g_workAreaSmall = -1;
    g_vistaVersion.filled = false;
    g_win8Version.filled = false;
}
