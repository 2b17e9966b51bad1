// The one place where Windows names of libraries and programs become this
// platform's file names.
#include <windows.h>

#include "KesWideText.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace KesWin32 {

namespace {

struct NameEntry {
    const wchar_t* windowsName;
    const wchar_t* platformName;
};

// Names of the system's own libraries and programs and of the platform
// libraries it loads by name. Names not listed follow the rule of
// MapUnlisted.
const NameEntry kNames[] = {
    {L"FaultDump.dll", L"libFaultDump.so"},
    {L"KesRes.dll", L"libKesRes.so"},
    {L"soui-sys-resource.dll", L"libsoui-sys-resource.so"},
    {L"render-skia.dll", L"librender-skia.so"},
    {L"imgdecoder-png", L"libimgdecoder-png.so"},
    {L"imgdecoder-png.dll", L"libimgdecoder-png.so"},
    {L"SpeechRelay.dll", L"libSpeechRelay.so"},
    {L"Loglane.dll", L"libLoglane.so"},
    {L"soui.dll", L"libsoui.so"},
    {L"utilities.dll", L"libutilities.so"},
    {L"libcef.dll", L"libcef.so"},
    {L"agora_rtc_sdk.dll", L"libagora_rtc_sdk.so"},
    {L"agora_sig_sdk.dll", L"libagora_sig_sdk.so"},
    {L"zegoliveroom.dll", L"libzegoliveroom.so"},
    {L"ZegoScreenCapture.dll", L"libZegoScreenCapture.so"},
    {L"nim.dll", L"libnim.so"},
    {L"nim_chatroom.dll", L"libnim_chatroom.so"},
    {L"nim_tools_http.dll", L"libnim_tools_http.so"},
    {L"KestrinLive.exe", L"KestrinLive"},
    {L"Kestrin.exe", L"Kestrin"},
    {L"MultiRtc.exe", L"MultiRtc"},
    {L"obs32.exe", L"obs32"},
    {L"LogCarrier.exe", L"LogCarrier"},
    {L"TarvoLive.exe", L"TarvoLive"},
};

// Entries that tests put in front of the table, by lower-case Windows name.
struct TestNameTable {
    std::mutex lock;
    std::map<std::wstring, std::wstring> names;
};

// KES_WIN32_FILE_NAMES ("Kestrin.exe=Kestrin_t1,obs32.exe=obs32_t1"): the
// same entries for a whole process tree, so that programs a test starts
// find and end only the test's own stand-ins, never a real program of the
// same Windows name that runs beside the test.
void ReadEnvironmentNames(std::map<std::wstring, std::wstring>& names) {
    const char* text = getenv("KES_WIN32_FILE_NAMES");
    if (text == nullptr) {
        return;
    }
    std::wstring list = Utf8ToWide(text);
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(L',', start);
        if (end == std::wstring::npos) {
            end = list.size();
        }
        std::wstring entry = list.substr(start, end - start);
        size_t eq = entry.find(L'=');
        if (eq != std::wstring::npos && eq > 0 && eq + 1 < entry.size()) {
            names[ToLowerAscii(entry.substr(0, eq))] = entry.substr(eq + 1);
        }
        start = end + 1;
    }
}

TestNameTable& TestNames() {
    static TestNameTable* names = [] {
        TestNameTable* table = new TestNameTable();
        ReadEnvironmentNames(table->names);
        return table;
    }();
    return *names;
}

bool TestEntry(const std::wstring& windowsName, std::wstring* platformName) {
    TestNameTable& table = TestNames();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.names.find(ToLowerAscii(windowsName));
    if (it == table.names.end()) {
        return false;
    }
    *platformName = it->second;
    return true;
}

bool TestEntryReverse(const std::wstring& platformName, std::wstring* windowsName) {
    TestNameTable& table = TestNames();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& entry : table.names) {
        if (entry.second == platformName) {
            *windowsName = entry.first;
            return true;
        }
    }
    return false;
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix) {
    return text.size() > suffix.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::wstring MapUnlisted(const std::wstring& name) {
    if (EndsWithNoCase(name, L".dll")) {
        return L"lib" + name.substr(0, name.size() - 4) + L".so";
    }
    if (EndsWithNoCase(name, L".exe")) {
        return name.substr(0, name.size() - 4);
    }
    return name;
}

}  // namespace

std::wstring MapFileName(const std::wstring& windowsName) {
    size_t cut = windowsName.find_last_of(L"\\/");
    std::wstring folder = cut == std::wstring::npos ? L"" : windowsName.substr(0, cut + 1);
    std::wstring file = cut == std::wstring::npos ? windowsName : windowsName.substr(cut + 1);
    for (auto& c : folder) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    std::wstring mapped;
    if (TestEntry(file, &mapped)) {
        return folder + mapped;
    }
    for (const NameEntry& entry : kNames) {
        if (EqualNoCase(file, entry.windowsName)) {
            return folder + entry.platformName;
        }
    }
    return folder + MapUnlisted(file);
}

std::wstring UnmapFileName(const std::wstring& platformName) {
    std::wstring windowsName;
    if (TestEntryReverse(platformName, &windowsName)) {
        return windowsName;
    }
    for (const NameEntry& entry : kNames) {
        if (platformName == entry.platformName) {
            std::wstring moved;
            if (TestEntry(entry.windowsName, &moved)) {
                // A test gave this Windows name to a file of its own: the
                // program of the usual file name has none here.
                return platformName + L".elsewhere";
            }
            return entry.windowsName;
        }
    }
    if (platformName.size() > 6 && platformName.compare(0, 3, L"lib") == 0 &&
        platformName.compare(platformName.size() - 3, 3, L".so") == 0) {
        return platformName.substr(3, platformName.size() - 6) + L".dll";
    }
    return platformName;
}

void SetFileNameForTesting(const std::wstring& windowsName, const std::wstring& platformName) {
    TestNameTable& table = TestNames();
    std::lock_guard<std::mutex> guard(table.lock);
    if (platformName.empty()) {
        table.names.erase(ToLowerAscii(windowsName));
    } else {
        table.names[ToLowerAscii(windowsName)] = platformName;
    }
}

}  // namespace KesWin32
