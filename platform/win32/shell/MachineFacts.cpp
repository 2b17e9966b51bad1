#include "MachineFacts.h"

#include <atomic>

#include <windows.h>
#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Loglane.h"
#include <cstring>
#include <mutex>

namespace {

std::mutex g_factsLock;

struct LanguageName {
    const char* prefix;
    LANGID id;
};

// Longest prefixes first.
const LanguageName kLanguages[] = {
    {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh", 2052}, {"de", 1031}, {"fr", 1036},
    {"ja", 1041},    {"ko", 1042},    {"es", 3082},    {"ru", 1049}, {"it", 1040}, {"pt", 2070},
};

LANGID LanguageFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(variable);
        if (value == nullptr || value[0] == '\0') {
            continue;
        }
        for (const LanguageName& entry : kLanguages) {
            if (strncmp(value, entry.prefix, strlen(entry.prefix)) == 0) {
                return entry.id;
            }
        }
        return 1033;
    }
    return 1033;
}

// The screen and its work area from the facts file ("screen": [width,
// height], "workArea": [left, top, right, bottom]), so that programs run side
// by side on one display each take their own part of it.
void ReadScreenFacts(MachineFacts::Facts& facts) {
    const char* path = getenv("KES_MACHINE_FACTS");
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    cJSON* root = in ? cJSON_Parse(text.str().c_str()) : nullptr;
    if (root == nullptr) {
        return;  // ReadDevices logs it
    }
    auto numbers = [root](const char* key, int count, int* out) {
        const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, key);
        if (list == nullptr) {
            return false;
        }
        if (!cJSON_IsArray(list) || cJSON_GetArraySize(list) != count) {
            Loglane::ErrorLog("MachineFacts: \"%s\" is not a list of %d numbers", key, count);
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const cJSON* item = cJSON_GetArrayItem(list, i);
            if (!cJSON_IsNumber(item) || item->valuedouble < 0 || item->valuedouble > 65536) {
                Loglane::ErrorLog("MachineFacts: \"%s\" is not a list of %d numbers", key, count);
                return false;
            }
            out[i] = item->valueint;
        }
        return true;
    };
    int screen[2], work[4];
    if (numbers("screen", 2, screen) && screen[0] > 0 && screen[1] > 0) {
        facts.screenWidth = screen[0];
        facts.screenHeight = screen[1];
        facts.workArea = RECT{0, 0, screen[0], screen[1]};
    }
    if (numbers("workArea", 4, work) && work[2] > work[0] && work[3] > work[1]) {
        facts.workArea = RECT{work[0], work[1], work[2], work[3]};
    }
    cJSON_Delete(root);
}

MachineFacts::Facts& Current() {
    static MachineFacts::Facts* facts = new MachineFacts::Facts(MachineFacts::Defaults());
    return *facts;
}

thread_local bool t_hasThreadLanguage = false;
thread_local LANGID t_threadLanguage = 0;

HDC ScreenDc() {
    static char token;
    return reinterpret_cast<HDC>(&token);
}

HMONITOR PrimaryMonitor() {
    static char token;
    return reinterpret_cast<HMONITOR>(&token);
}

void WINAPI RtlGetNtVersionNumbersImpl(DWORD* major, DWORD* minor, DWORD* build) {
    MachineFacts::Facts facts = MachineFacts::Get();
    if (major != nullptr) {
        *major = facts.osMajor;
    }
    if (minor != nullptr) {
        *minor = facts.osMinor;
    }
    if (build != nullptr) {
        // Windows marks a free build in the top bits.
        *build = facts.osBuild | 0xF0000000u;
    }
}

HRESULT WINAPI SetProcessDpiAwarenessInternalImpl(int level) {
    if (level < PROCESS_DPI_UNAWARE || level > PROCESS_PER_MONITOR_DPI_AWARE) {
        return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> guard(g_factsLock);
    Current().processDpiAwareness = level;
    return S_OK;
}

BOOL WINAPI SetProcessDPIAwareImpl() {
    std::lock_guard<std::mutex> guard(g_factsLock);
    if (Current().processDpiAwareness == PROCESS_DPI_UNAWARE) {
        Current().processDpiAwareness = PROCESS_SYSTEM_DPI_AWARE;
    }
    return TRUE;
}

HRESULT WINAPI GetProcessDpiAwarenessImpl(HANDLE /*process*/, PROCESS_DPI_AWARENESS* value) {
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    *value = static_cast<PROCESS_DPI_AWARENESS>(MachineFacts::Get().processDpiAwareness);
    return S_OK;
}

HRESULT WINAPI GetDpiForMonitorImpl(HMONITOR monitor, MONITOR_DPI_TYPE /*type*/, UINT* dpiX, UINT* dpiY) {
    if (monitor != PrimaryMonitor() || dpiX == nullptr || dpiY == nullptr) {
        return E_INVALIDARG;
    }
    *dpiX = *dpiY = MachineFacts::Get().monitorDpi;
    return S_OK;
}

template <typename F>
FARPROC AsProc(F function) {
    return reinterpret_cast<FARPROC>(function);
}

void RegisterExports(const MachineFacts::Facts& facts) {
    using KesWin32::RegisterBuiltinExport;
    RegisterBuiltinExport(L"ntdll.dll", "RtlGetNtVersionNumbers",
                          facts.hasRtlGetNtVersionNumbers ? AsProc(&RtlGetNtVersionNumbersImpl) : nullptr);
    RegisterBuiltinExport(
        L"user32.dll", "SetProcessDpiAwarenessInternal",
        facts.hasSetProcessDpiAwarenessInternal ? AsProc(&SetProcessDpiAwarenessInternalImpl) : nullptr);
    RegisterBuiltinExport(L"user32.dll", "SetProcessDPIAware",
                          facts.hasSetProcessDPIAware ? AsProc(&SetProcessDPIAwareImpl) : nullptr);
    RegisterBuiltinExport(L"Shcore.dll", "GetProcessDpiAwareness",
                          facts.hasGetProcessDpiAwareness ? AsProc(&GetProcessDpiAwarenessImpl) : nullptr);
    RegisterBuiltinExport(L"Shcore.dll", "GetDpiForMonitor",
                          facts.hasGetDpiForMonitor ? AsProc(&GetDpiForMonitorImpl) : nullptr);
}

// The built-in libraries export these from the start of the program.
const bool g_registered = (RegisterExports(MachineFacts::Facts()), true);

}  // namespace

namespace MachineFacts {

Facts Defaults() {
    Facts facts;
    facts.uiLanguage = LanguageFromEnvironment();
    ReadScreenFacts(facts);
    return facts;
}

Facts Get() {
    std::lock_guard<std::mutex> guard(g_factsLock);
    return Current();
}

void SetForTesting(const Facts& facts) {
    {
        std::lock_guard<std::mutex> guard(g_factsLock);
        Current() = facts;
    }
    RegisterExports(facts);
}

void ResetForTesting() {
    const Facts defaults = Defaults();
    {
        std::lock_guard<std::mutex> guard(g_factsLock);
        Current() = defaults;
    }
    RegisterExports(defaults);
}

namespace {

std::vector<Device> ReadDeviceList(const cJSON* list, const char* kind) {
    std::vector<Device> devices;
    if (list == nullptr) {
        return devices;
    }
    if (!cJSON_IsArray(list)) {
        Loglane::ErrorLog("MachineFacts: \"%s\" is not a list", kind);
        return devices;
    }
    for (const cJSON* item = list->child; item != nullptr; item = item->next) {
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, "id");
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
        const cJSON* isDefault = cJSON_GetObjectItemCaseSensitive(item, "default");
        const cJSON* file = cJSON_GetObjectItemCaseSensitive(item, "file");
        const cJSON* busy = cJSON_GetObjectItemCaseSensitive(item, "busy");
        const cJSON* level = cJSON_GetObjectItemCaseSensitive(item, "level");
        const cJSON* person = cJSON_GetObjectItemCaseSensitive(item, "person");
        if ((person != nullptr && !cJSON_IsString(person)) || !cJSON_IsString(id) ||
            (name != nullptr && !cJSON_IsString(name)) ||
            (level != nullptr &&
             (!cJSON_IsNumber(level) || level->valuedouble < 0 || level->valuedouble > 255)) ||
            (file != nullptr && !cJSON_IsString(file)) ||
            (isDefault != nullptr && !cJSON_IsBool(isDefault)) || (busy != nullptr && !cJSON_IsBool(busy))) {
            Loglane::ErrorLog("MachineFacts: a malformed %s entry was skipped", kind);
            continue;
        }
        Device device;
        device.id = id->valuestring;
        device.name = name != nullptr ? name->valuestring : device.id;
        device.person = person != nullptr ? person->valuestring : std::string();
        device.isDefault = cJSON_IsTrue(isDefault);
        device.file = file != nullptr ? file->valuestring : "";
        device.busy = cJSON_IsTrue(busy);
        if (level != nullptr) {
            device.level = static_cast<int>(level->valuedouble);
        }
        devices.push_back(device);
    }
    return devices;
}

}  // namespace

Devices ReadDevices() {
    Devices devices;
    const char* path = getenv("KES_MACHINE_FACTS");
    if (path == nullptr || path[0] == '\0') {
        devices.cameras.push_back({"camera-0", "Camera", true, "", false});
        devices.microphones.push_back({"microphone-0", "Microphone", true, "", false});
        devices.speakers.push_back({"speaker-0", "Speaker", true, "", false});
        return devices;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    cJSON* root = in ? cJSON_Parse(text.str().c_str()) : nullptr;
    if (root == nullptr || !cJSON_IsObject(root)) {
        Loglane::ErrorLog("MachineFacts: %s is not a facts file", path);
        cJSON_Delete(root);
        return devices;
    }
    devices.cameras = ReadDeviceList(cJSON_GetObjectItemCaseSensitive(root, "cameras"), "camera");
    devices.microphones = ReadDeviceList(cJSON_GetObjectItemCaseSensitive(root, "microphones"), "microphone");
    devices.speakers = ReadDeviceList(cJSON_GetObjectItemCaseSensitive(root, "speakers"), "speaker");
    cJSON_Delete(root);
    return devices;
}

}  // namespace MachineFacts

LANGID GetUserDefaultUILanguage() {
    return MachineFacts::Get().uiLanguage;
}

LANGID SetThreadUILanguage(LANGID language) {
    t_hasThreadLanguage = true;
    t_threadLanguage = language;
    return language;
}

LANGID GetThreadUILanguage() {
    return t_hasThreadLanguage ? t_threadLanguage : GetUserDefaultUILanguage();
}

HDC GetDC(HWND /*window*/) {
    return ScreenDc();
}

int ReleaseDC(HWND /*window*/, HDC dc) {
    return dc == ScreenDc() ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
    if (dc != ScreenDc()) {
        return 0;
    }
    MachineFacts::Facts facts = MachineFacts::Get();
    switch (index) {
        case HORZRES:
            return facts.screenWidth;
        case VERTRES:
            return facts.screenHeight;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return facts.screenDpi;
        default:
            return 0;
    }
}

// The width of a sizing frame at 96 dpi, as Windows adds it round the
// largest window.
constexpr int kSizingFrame = 6;

int GetSystemMetrics(int index) {
    MachineFacts::Facts facts = MachineFacts::Get();
    switch (index) {
        case SM_CXSCREEN:
            return facts.screenWidth;
        case SM_CYSCREEN:
            return facts.screenHeight;
        case SM_CXMAXTRACK:
            return std::max<int>(facts.screenWidth, facts.workArea.right - facts.workArea.left) +
                   2 * kSizingFrame;
        case SM_CYMAXTRACK:
            return std::max<int>(facts.screenHeight, facts.workArea.bottom - facts.workArea.top) +
                   2 * kSizingFrame;
        default:
            return 0;
    }
}

HMONITOR MonitorFromWindow(HWND /*window*/, DWORD flags) {
    return flags == MONITOR_DEFAULTTONULL ? nullptr : PrimaryMonitor();
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (info == nullptr || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                            info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MachineFacts::Facts facts = MachineFacts::Get();
    info->dwMajorVersion = facts.osMajor;
    info->dwMinorVersion = facts.osMinor;
    info->dwBuildNumber = facts.osBuild;
    info->dwPlatformId = facts.platformId;
    info->szCSDVersion[0] = L'\0';
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
        LPOSVERSIONINFOEXW ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = facts.productType;
        ex->wReserved = 0;
    }
    return TRUE;
}

// The process's own drag-full-windows setting.
static std::atomic<bool> g_dragFullWindows{true};

BOOL SystemParametersInfoW(UINT action, UINT param, PVOID pv, UINT /*winIni*/) {
    switch (action) {
        case SPI_GETWORKAREA:
            if (pv == nullptr) {
                break;
            }
            *static_cast<RECT*>(pv) = MachineFacts::Get().workArea;
            return TRUE;
        case SPI_GETSCREENSAVEACTIVE:
            if (pv == nullptr) {
                break;
            }
            *static_cast<BOOL*>(pv) = MachineFacts::Get().screenSaverActive;
            return TRUE;
        case SPI_GETDRAGFULLWINDOWS:
            if (pv == nullptr) {
                break;
            }
            *static_cast<BOOL*>(pv) = g_dragFullWindows.load() ? TRUE : FALSE;
            return TRUE;
        case SPI_SETDRAGFULLWINDOWS:
            g_dragFullWindows = param != 0;
            return TRUE;
        case SPI_SETSCREENSAVEACTIVE: {
            std::lock_guard<std::mutex> guard(g_factsLock);
            Current().screenSaverActive = param != 0 ? TRUE : FALSE;
            return TRUE;
        }
        default:
            break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
