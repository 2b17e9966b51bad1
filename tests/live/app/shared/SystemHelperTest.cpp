// The system helpers over the machine-facts provider: scale choice, version
// codes and names, User-Agent, DPI awareness, work area, UI language, and
// the taskbar identity of a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CUILanguage.h"
#include "CefProcess.h"
#include "CCaptureSink.h"
#include "Loglane.h"
#include "MachineFacts.h"
#include "SystemHelper.h"

namespace {

class SystemHelperTest : public testing::Test {
protected:
    void SetUp() override {
        MachineFacts::ResetForTesting();
        ResetSystemHelperCachesForTesting();
    }
    void TearDown() override {
        MachineFacts::ResetForTesting();
        ResetSystemHelperCachesForTesting();
    }
    static void Apply(const MachineFacts::Facts& facts) {
        MachineFacts::SetForTesting(facts);
        ResetSystemHelperCachesForTesting();
    }
};

MachineFacts::Facts Windows(DWORD major, DWORD minor, BYTE product = VER_NT_WORKSTATION) {
    MachineFacts::Facts facts = MachineFacts::Defaults();
    facts.osMajor = major;
    facts.osMinor = minor;
    facts.productType = product;
    return facts;
}

}  // namespace

TEST(ScaleFactorTest, PickScaleFactorTable) {
    struct Case {
        int dpi;
        int width;
        int height;
        int64_t pixels;
        double expected;
    };
    const std::vector<Case> cases = {
        {144, 1920, 1080, 1440000, 1.0},   // 1.5 and 1.25 leave too few pixels
        {192, 3840, 2160, 1440000, 2.0},   // 1920 x 1080 is enough
        {288, 3840, 2160, 1440000, 2.25},  // 3.0, 2.75 and 2.5 are too coarse
        {120, 1920, 1080, 1049088, 1.25}, {96, 1920, 1080, 1440000, 1.0},
        {96, 1024, 768, 1440000, 1.0},    // never below 1.0
        {700, 7680, 4320, 1440000, 4.5},  // starts at the top of the table (6.0)
        {130, 1920, 1080, 0, 1.25},       // first entry not above 1.354
        {72, 1920, 1080, 1440000, 0.75},  // below the table: the dpi's own scale
        {0, 1920, 1080, 1440000, 0.0},    // no dpi
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi " << c.width << "x" << c.height << " " << c.pixels);
        EXPECT_DOUBLE_EQ(PickScaleFactor(c.dpi, c.width, c.height, c.pixels), c.expected);
    }
    EXPECT_DOUBLE_EQ(DpiToScale(96), 1.0);
    EXPECT_DOUBLE_EQ(DpiToScale(144), 1.5);
}

TEST_F(SystemHelperTest, FitScaleFactorReadsTheMonitorOnWin8AndLaterElseTheScreen) {
    struct Case {
        const char* name;
        DWORD major;
        DWORD minor;
        int screenDpi;
        UINT monitorDpi;
        bool hasGetDpiForMonitor;
        int width;
        int height;
        double expected;
    };
    const std::vector<Case> cases = {
        {"win10 monitor 144", 10, 0, 96, 144, true, 1920, 1080, 1.0},
        {"win10 monitor 192", 10, 0, 96, 192, true, 3840, 2160, 2.0},
        {"win8 monitor 192", 6, 2, 96, 192, true, 3840, 2160, 2.0},
        {"win7 screen 192", 6, 1, 192, 96, true, 3840, 2160, 2.0},
        {"win7 screen 96", 6, 1, 96, 192, true, 3840, 2160, 1.0},
        {"win10 without shcore", 10, 0, 192, 96, false, 3840, 2160, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineFacts::Facts facts = Windows(c.major, c.minor);
        facts.screenDpi = c.screenDpi;
        facts.monitorDpi = c.monitorDpi;
        facts.hasGetDpiForMonitor = c.hasGetDpiForMonitor;
        facts.screenWidth = c.width;
        facts.screenHeight = c.height;
        Apply(facts);
        EXPECT_DOUBLE_EQ(GetFitScaleFactor(1440000), c.expected);
    }
}

TEST_F(SystemHelperTest, NormalizedUiScaleSnapsTheFittedScaleToASkinScale) {
    struct Case {
        int dpi;
        int width;
        int height;
        int expected;
    };
    const std::vector<Case> cases = {
        {144, 1920, 1080, 100},  // fitted 1.0
        {120, 2560, 1440, 125},  // fitted 1.25
        {192, 3840, 2160, 200},  // fitted 2.0
        {168, 2880, 1620, 150},  // fitted 1.75, half-way between 150 and 200
        {72, 1920, 1080, 100},   // fitted 0.75, below every skin scale
        {700, 7680, 4320, 300},  // fitted 4.5, above every skin scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi " << c.width << "x" << c.height);
        MachineFacts::Facts facts = MachineFacts::Defaults();
        facts.monitorDpi = static_cast<UINT>(c.dpi);
        facts.screenDpi = c.dpi;
        facts.screenWidth = c.width;
        facts.screenHeight = c.height;
        Apply(facts);
        EXPECT_EQ(GetNormalizedUIScale(), c.expected);
    }
}

TEST_F(SystemHelperTest, LogicalScreenSize) {
    struct Case {
        const char* name;
        DWORD major;
        DWORD minor;
        int awareness;
        bool hasGetProcessDpiAwareness;
        UINT monitorDpi;
        int screenDpi;
        bool expected;
    };
    // 1920 x 1080 against 1049088 pixels (1366 x 768).
    const std::vector<Case> cases = {
        {"unaware: physical", 10, 0, 0, true, 192, 96, true},
        {"no awareness function: physical", 10, 0, 2, false, 192, 96, true},
        {"per monitor 192", 10, 0, 2, true, 192, 96, false},
        {"system aware 120", 10, 0, 1, true, 120, 96, true},  // 1536 x 864
        {"per monitor no dpi", 10, 0, 2, true, 0, 96, true},
        {"odd awareness", 10, 0, 7, true, 192, 96, true},
        {"win7 screen 144", 6, 1, 2, true, 96, 144, false},  // 1280 x 720
        {"win7 screen 96", 6, 1, 0, true, 192, 96, true},
        {"win7 no dpi", 6, 1, 0, true, 192, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineFacts::Facts facts = Windows(c.major, c.minor);
        facts.processDpiAwareness = c.awareness;
        facts.hasGetProcessDpiAwareness = c.hasGetProcessDpiAwareness;
        facts.monitorDpi = c.monitorDpi;
        facts.screenDpi = c.screenDpi;
        Apply(facts);
        EXPECT_EQ(IsLogicalScreenLargerThan(1049088), c.expected);
    }
}

TEST_F(SystemHelperTest, VersionCodesNamesAndTests) {
    struct Case {
        DWORD major;
        DWORD minor;
        BYTE product;
        bool hasRtl;
        int code;
        const wchar_t* name;
        const wchar_t* text;
        bool vista;
        bool win8;
    };
    const std::vector<Case> cases = {
        {10, 0, VER_NT_WORKSTATION, true, 0, L"Win10", L"10.0", true, true},
        {10, 0, VER_NT_SERVER, false, 0, L"Win10", L"10.0", true, true},
        {6, 3, VER_NT_WORKSTATION, true, 1, L"Win8.1", L"6.3", true, true},
        {6, 2, VER_NT_WORKSTATION, true, 2, L"Win8", L"6.2", true, true},
        {6, 2, VER_NT_SERVER, false, 2, L"Win8", L"6.2", true, true},
        {6, 0, VER_NT_WORKSTATION, true, 3, L"WinVista", L"6.0", true, false},
        {6, 1, VER_NT_WORKSTATION, false, 4, L"Win7", L"6.1", true, false},
        {5, 1, VER_NT_WORKSTATION, true, 5, L"WinXP", L"5.1", false, false},
        {5, 2, VER_NT_SERVER, true, 5, L"WinXP", L"5.2", false, false},
        {6, 1, VER_NT_SERVER, true, 6, L"", L"6.1", true, false},  // Server 2008 R2
        {6, 0, VER_NT_DOMAIN_CONTROLLER, true, 6, L"", L"6.0", true, false},
        {4, 0, VER_NT_WORKSTATION, true, 6, L"", L"4.0", false, false},
        {10, 1, VER_NT_WORKSTATION, true, 6, L"", L"10.1", true, true},
        {11, 0, VER_NT_WORKSTATION, true, 6, L"", L"11.0", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " product " << int(c.product)
                                        << (c.hasRtl ? " rtl" : ""));
        MachineFacts::Facts facts = Windows(c.major, c.minor, c.product);
        facts.hasRtlGetNtVersionNumbers = c.hasRtl;
        Apply(facts);
        std::wstring text;
        EXPECT_EQ(GetOSVersionCode(&text), c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(GetOSVersionCode(), c.code);
        EXPECT_EQ(GetOSName(), c.name);
        EXPECT_EQ(IsVistaOrLater(), c.vista);
        EXPECT_EQ(IsWin8OrLater(), c.win8);
    }
}

TEST_F(SystemHelperTest, UserAgentText) {
    const std::wstring prefix =
        L"Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/59.0.3071.109 "
        L"Safari/537.36 kestrin_";
    struct Case {
        int role;
        const wchar_t* word;
    };
    for (const Case& c :
         {Case{1, L"teacher"}, Case{2, L"assistant"}, Case{0, L"student"}, Case{7, L"student"}}) {
        SCOPED_TRACE(c.role);
        std::wstring agent = InitUserAgent(c.role, GetOSName(), L"3.2.1.5");
        EXPECT_EQ(agent, prefix + c.word + L"_Win10(3.2.1.5)");
        EXPECT_EQ(g_strUserAgent, agent);
    }
    Apply(Windows(6, 1));
    EXPECT_EQ(
        InitUserAgent(1, GetOSName(), L"1.0"),
        L"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/59.0.3071.109 "
        L"Safari/537.36 kestrin_teacher_Win7(1.0)");
}

TEST_F(SystemHelperTest, DpiAwarenessFallsBackWithItsLogLines) {
    struct Case {
        const char* name;
        bool hasInternal;
        bool hasAware;
        bool result;
        int awareness;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"per monitor", true, true, true, 2, {"SetProcessDpiAwarenessWrapper Success!"}},
        {"system",
         false,
         true,
         true,
         1,
         {"SetProcessDpiAwarenessWrapper failed!", "SetProcessDPIAwareWrapper Success!"}},
        {"none",
         false,
         false,
         false,
         0,
         {"SetProcessDpiAwarenessWrapper failed!", "SetProcessDPIAwareWrapper failed!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineFacts::Facts facts = MachineFacts::Defaults();
        facts.hasSetProcessDpiAwarenessInternal = c.hasInternal;
        facts.hasSetProcessDPIAware = c.hasAware;
        Apply(facts);
        Loglane::CCaptureSink sink;
        EXPECT_EQ(SetProcessDpiAwarenessWrapper(), c.result);
        EXPECT_EQ(sink.Lines(), c.lines);
        EXPECT_EQ(MachineFacts::Get().processDpiAwareness, c.awareness);
    }
    EXPECT_EQ(CallSetProcessDpiAwarenessInternal(9), 0);  // a level the system refuses
}

TEST_F(SystemHelperTest, WorkAreaIsMeasuredOnceAndWebglSwitch) {
    struct Case {
        RECT area;
        int expected;
    };
    for (const Case& c : {Case{{0, 0, 1920, 1040}, 0}, Case{{0, 0, 1366, 799}, 1}, Case{{0, 1, 1366, 800}, 1},
                          Case{{0, 0, 1366, 800}, 0}}) {
        MachineFacts::Facts facts = MachineFacts::Defaults();
        facts.workArea = c.area;
        Apply(facts);
        EXPECT_EQ(IsWorkAreaSmall(), c.expected) << c.area.bottom - c.area.top;
    }
    // Cached for the process: a later change is not seen.
    MachineFacts::Facts facts = MachineFacts::Defaults();
    facts.workArea = {0, 0, 1920, 600};
    MachineFacts::SetForTesting(facts);
    EXPECT_EQ(IsWorkAreaSmall(), 0);

    EXPECT_FALSE(IsWebglCompatible());
    SetWebglCompatible(true);
    EXPECT_TRUE(IsWebglCompatible());
    SetWebglCompatible(false);
}

TEST_F(SystemHelperTest, UiLanguage) {
    struct Case {
        LANGID user;
        LANGID thread;
        const char* locale;
    };
    for (const Case& c : {Case{1031, 1033, "en-US"}, Case{2052, 2052, "zh-CN"}, Case{1028, 1033, "en-US"},
                          Case{1033, 1033, "en-US"}}) {
        SCOPED_TRACE(c.user);
        MachineFacts::Facts facts = MachineFacts::Defaults();
        facts.uiLanguage = c.user;
        Apply(facts);
        CUILanguage::GetInstance()->Init();
        EXPECT_EQ(CUILanguage::GetInstance()->GetLangId(), c.user);
        EXPECT_EQ(GetThreadUILanguage(), c.thread);
        EXPECT_EQ(CUILanguage::GetInstance()->GetBrowserLocale(), c.locale);
    }
}

namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreatePlainWindow() {
    static const bool registered = [] {
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.lpfnWndProc = PlainWindowProc;
        wndClass.lpszClassName = L"KesAppIdTestWindow";
        return RegisterClassExW(&wndClass) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"KesAppIdTestWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, nullptr, nullptr);
}

// What a fresh store of the window holds under the id's key with property
// number `pid`: its text, "<empty>" when absent, "<no store>" when none
// opens.
std::wstring StoredText(HWND window, DWORD pid) {
    const PROPERTYKEY key = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}},
                             pid};
    IPropertyStore* store = nullptr;
    if (FAILED(SHGetPropertyStoreForWindow(window, IID_IPropertyStore, reinterpret_cast<void**>(&store)))) {
        return L"<no store>";
    }
    PROPVARIANT value;
    std::wstring text = L"<error>";
    if (SUCCEEDED(store->GetValue(key, &value))) {
        text = value.vt == VT_LPWSTR ? value.pwszVal : L"<empty>";
        PropVariantClear(&value);
    }
    store->Release();
    return text;
}

}  // namespace

TEST(AppUserModelIdTest, SetsReplacesAndClearsTheCommittedId) {
    HWND window = CreatePlainWindow();
    ASSERT_NE(nullptr, window);
    const DWORD kId = 5;

    SetWindowAppUserModelID(window, L"KestrinApp");
    EXPECT_EQ(L"KestrinApp", StoredText(window, kId));
    EXPECT_EQ(L"<empty>", StoredText(window, kId + 1));  // only the id's key
    SetWindowAppUserModelID(window, L"Other.App");
    EXPECT_EQ(L"Other.App", StoredText(window, kId));
    SetWindowAppUserModelID(window, nullptr);
    EXPECT_EQ(L"<empty>", StoredText(window, kId));
    SetWindowAppUserModelID(window, L"KestrinApp");
    SetWindowAppUserModelID(window, L"");  // no text clears as well
    EXPECT_EQ(L"<empty>", StoredText(window, kId));

    // A window without a store is left alone, silently.
    SetWindowAppUserModelID(window, L"KestrinApp");
    ASSERT_TRUE(DestroyWindow(window));
    SetWindowAppUserModelID(window, L"KestrinApp");
    SetWindowAppUserModelID(nullptr, L"KestrinApp");
    SetWindowAppUserModelID(GetDesktopWindow(), nullptr);
    EXPECT_EQ(L"<no store>", StoredText(window, kId));
}
