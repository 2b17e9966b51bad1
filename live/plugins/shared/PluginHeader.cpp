#include "PluginHeader.h"

#include <algorithm>
#include <map>
#include <vector>

#include "FileApi.h"
#include "KesClock.h"
#include "Loglane.h"
#include "PluginProcesses.h"
#include "ProcessHelper.h"
#include "StringHelper.h"

namespace {

// The frame styles that attach mode 1 takes away and detaching gives back:
// WS_CAPTION (with WS_DLGFRAME), WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX.
const LONG_PTR kFrameMask = static_cast<LONG_PTR>(0xFF38FFFF);
const LONG_PTR kFrameBits =
    static_cast<LONG_PTR>(0x00C00000 | 0x00040000 | 0x00400000 | 0x00020000 | 0x00010000);
const uint64_t kWaitPeriodMs = 50;
const int kTitleChars = 260;

// Each code's helpers in the order they registered: the last one answers.
struct Registry {
    std::mutex lock;
    std::map<int, std::vector<PluginHeader*>> plugins;
};

Registry& Plugins() {
    // Never freed: helpers live until the process ends.
    static Registry* registry = new Registry();
    return *registry;
}

bool ValidRect(const RECT& rc) {
    return rc.right - rc.left > 0 && rc.bottom - rc.top > 0 && rc.right > 0 && rc.bottom > 0;
}

}  // namespace

BOOL StartPluginProcess(const std::wstring& exePath, const std::wstring& commandLine,
                        const std::wstring& workingFolder, int show) {
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show != 0 ? SW_SHOW : SW_HIDE);
    PROCESS_INFORMATION info{};
    BOOL started = CreateProcessW(exePath.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info);
    if (started) {
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    Loglane::InfoLog("StartPluginProcess(%s) %s", UnicodeToUtf8(exePath).c_str(),
                     started ? "started" : "failed");
    return started;
}

PluginHeader::PluginHeader(int code, int packageType, int attachModes, int attachMode)
    : m_nCode(code), m_nPackageType(packageType), m_nAttachModes(attachModes), m_nAttachMode(attachMode) {
    m_localItem.uid = code;
    if (code != 0) {
        _Register(code, this);
    }
}

PluginHeader::~PluginHeader() {
    StopThreads();
    if (m_nCode != 0) {
        _Unregister(m_nCode, this);
    }
}

void PluginHeader::_Register(int code, PluginHeader* plugin) {
    Registry& registry = Plugins();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.plugins[code].push_back(plugin);
}

void PluginHeader::_Unregister(int code, PluginHeader* plugin) {
    // A helper that goes before the process ends leaves no dangling entry:
    // the one it replaced answers again.
    Registry& registry = Plugins();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.plugins.find(code);
    if (it == registry.plugins.end()) {
        return;
    }
    auto& helpers = it->second;
    helpers.erase(std::remove(helpers.begin(), helpers.end(), plugin), helpers.end());
    if (helpers.empty()) {
        registry.plugins.erase(it);
    }
}

PluginHeader* PluginHeader::GetPlugin(int code) {
    Registry& registry = Plugins();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.plugins.find(code);
    return it == registry.plugins.end() ? nullptr : it->second.back();
}

void PluginHeader::ForEachPlugin(void (*visit)(PluginHeader* plugin, void* context), void* context) {
    std::vector<PluginHeader*> plugins;
    {
        Registry& registry = Plugins();
        std::lock_guard<std::mutex> guard(registry.lock);
        for (const auto& entry : registry.plugins) {
            plugins.push_back(entry.second.back());
        }
    }
    for (PluginHeader* plugin : plugins) {
        visit(plugin, context);
    }
}

void PluginHeader::SetWatchOptions(int enable, int intervalMs, int startNow) {
    m_bWatchEnabled = enable != 0;
    m_nWatchInterval = intervalMs;
    if (startNow != 0) {
        StartWatchThread();
    }
}

int PluginHeader::SetAttachMode(int mode) {
    if ((mode & m_nAttachModes) == 0 || m_nState != PLUGIN_STATE_IDLE) {
        return 0;
    }
    m_nAttachMode = mode;
    return 1;
}

int PluginHeader::Reset() {
    m_pCallback = nullptr;
    m_nState = PLUGIN_STATE_IDLE;
    m_nShown = 0;
    m_hPluginWnd = nullptr;
    InitInstallFolder();
    return 1;
}

int PluginHeader::Open(const PluginHostInfo& hostInfo, PluginCallBack* callback) {
    if (m_nState != PLUGIN_STATE_IDLE) {
        return 0;
    }
    m_bStop = false;
    m_pCallback = callback;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hostInfo = hostInfo;
    }
    Loglane::InfoLog("PluginHeader::Open(%d)", m_nCode);
    return Launch(0);
}

void PluginHeader::StopThreads() {
    m_bStop = true;
    { std::lock_guard<std::mutex> guard(m_lock); }
    m_wake.notify_all();
    _JoinThreads();
}

int PluginHeader::Close() {
    StopThreads();
    StopWatchThread(1);
    Loglane::InfoLog("PluginHeader::Close(%d) state %d", m_nCode, m_nState.load());
    if (m_nState == PLUGIN_STATE_IDLE) {
        return 1;
    }
    return CloseTool(1);
}

int PluginHeader::IsProcessRunning() {
    return PluginProcesses::CountOurs(m_strExeName) > 0 ? 1 : 0;
}

int PluginHeader::IsPluginWindow(HWND window) {
    wchar_t title[kTitleChars] = {0};
    GetWindowTextW(window, title, kTitleChars);
    if (m_strTitle.empty() || std::wstring(title).find(m_strTitle) == std::wstring::npos) {
        return 0;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return PluginProcesses::IsOurs(processId, m_strExeName) ? 1 : 0;
}

int PluginHeader::ClosePlugin(int force) {
    HWND window = m_hPluginWnd;
    if (TerminateOrHide(force) == 0 && window != nullptr && IsWindow(window)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return 1;
}

int PluginHeader::AttachWindow(HWND host, RECT rc) {
    if (m_nAttachMode == 0) {
        return 1;
    }
    HWND window = m_hPluginWnd;
    if (!IsWindow(window)) {
        return 0;
    }
    SetParent(window, host);
    if (m_nAttachMode == 1) {
        LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_snapshot.savedStyle = style;
        }
        SetWindowLongPtrW(window, GWL_STYLE, style & kFrameMask);
    }
    SetWindowPos(window, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER);
    return 1;
}

int PluginHeader::DetachWindow() {
    WindowSnapshot snapshot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nAttachMode == 0 || m_snapshot.valid == 0) {
            return 1;
        }
        m_snapshot.valid = 0;
        snapshot = m_snapshot;
    }
    HWND window = m_hPluginWnd;
    if (!IsWindow(window)) {
        return 0;
    }
    SetParent(window, snapshot.savedOwner);
    // The style is a 32-bit value: one with its top bit set is not given back.
    if (m_nAttachMode == 1 && static_cast<int32_t>(snapshot.savedStyle) > 0) {
        SetWindowLongPtrW(window, GWL_STYLE, snapshot.savedStyle | kFrameBits);
    }
    if (snapshot.wasVisible != 0) {
        const RECT& rc = snapshot.savedRect;
        MoveWindow(window, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    } else {
        SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    return 1;
}

HWND PluginHeader::GetPluginWnd() {
    return m_hPluginWnd;
}

HWND PluginHeader::FindPluginWnd() {
    struct Search {
        PluginHeader* self;
        HWND found;
    } search{this, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (s->self->IsPluginWindow(window)) {
                s->found = window;  // the last one listed wins
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
        m_hPluginWnd = search.found;
    }
    return m_hPluginWnd;
}

int PluginHeader::CheckPluginWnd() {
    HWND current = m_hPluginWnd;
    if (current != nullptr && IsWindow(current)) {
        return 1;
    }
    HWND window = FindPluginWnd();
    m_hPluginWnd = window;
    WindowSnapshot snapshot;
    if (window != nullptr && IsWindow(window)) {
        snapshot.valid = 1;
        snapshot.wasVisible = IsWindowVisible(window) && !IsIconic(window) ? 1 : 0;
        snapshot.savedOwner = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT));
        GetWindowRect(window, &snapshot.savedRect);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    snapshot.savedStyle = m_snapshot.savedStyle;
    m_snapshot = snapshot;
    return snapshot.valid;
}

int PluginHeader::IsInstalled() {
    std::wstring path = GetExePath();
    return !path.empty() && PathFileExistsW(path.c_str()) ? 1 : 0;
}

int PluginHeader::NeedUpdate() {
    std::wstring installed;
    std::wstring offered;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        installed = m_localItem.ver;
        offered = m_serverInfo.version;
    }
    if (!installed.empty()) {
        return CompareVersion(installed, offered) == 2 ? 1 : 0;
    }
    return offered.empty() ? 0 : 1;
}

void PluginHeader::SetPluginRect(RECT rc) {
    if (!ValidRect(rc)) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rcPlugin = rc;
    }
    HWND window = m_hPluginWnd;
    if (window != nullptr && IsWindow(window)) {
        SetWindowPos(window, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER);
    }
}

void PluginHeader::ShowPlugin(int show) {
    m_nShown = show;
    if (show != 0) {
        ShowPluginWnd();
    } else {
        HidePluginWnd(0);
    }
}

int PluginHeader::IsShown() {
    return m_nShown;
}

const wchar_t* PluginHeader::MakeInstallCmdLine(const wchar_t* installer) {
    return installer;
}

const wchar_t* PluginHeader::GetInstallFolder() {
    bool empty;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        empty = m_strInstallFolder.empty();
    }
    if (empty) {
        InitInstallFolder();
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strInstallFolder.c_str();
}

std::wstring PluginHeader::GetExePath() {
    std::wstring folder = GetInstallFolder();
    return folder.empty() ? std::wstring() : folder + m_strExeName;
}

int PluginHeader::LaunchProcess(int /*restart*/) {
    return StartPluginProcess(GetExePath(), _HostInfo().args, GetInstallFolder(), 1) ? 1 : 0;
}

int PluginHeader::TerminateOrHide(int kill) {
    if (kill != 0) {
        CheckProcessByName(m_strExeName, true);
    } else {
        HidePluginWnd(1);
    }
    return 1;
}

void PluginHeader::ShowPluginWnd() {
    HWND window = m_hPluginWnd;
    if (window == nullptr) {
        return;
    }
    if (IsZoomed(window) || IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    } else if (!IsWindowVisible(window)) {
        ShowWindow(window, SW_SHOW);
    }
}

void PluginHeader::HidePluginWnd(int reparent) {
    HWND window = m_hPluginWnd;
    if (window == nullptr) {
        return;
    }
    if (reparent != 0) {
        SetParent(window, _SavedOwner());
    }
    if (IsWindowVisible(window)) {
        ShowWindow(window, SW_HIDE);
    }
}

void PluginHeader::InitInstallFolder() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_strInstallFolder.empty()) {
            return;
        }
    }
    std::wstring found = FindInstallFolder();
    std::lock_guard<std::mutex> guard(m_lock);
    m_strInstallFolder = found;
}

void PluginHeader::StartWatchThread() {
    if (!m_bWatchEnabled) {
        return;
    }
    std::thread previous;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        if (m_bStop) {
            return;
        }
        if (m_watchThread.joinable()) {
            if (m_bWatching) {
                return;  // one is watching already
            }
            previous = std::move(m_watchThread);  // its loop has ended or is ending
        }
        unsigned generation = ++m_nWatchGeneration;
        m_bWatching = true;
        m_watchThread = std::thread(&PluginHeader::_WatchLoop, this, generation);
    }
    if (previous.joinable()) {
        previous.join();
    }
}

void PluginHeader::StopWatchThread(int /*wait*/) {
    m_bWatching = false;
    { std::lock_guard<std::mutex> guard(m_lock); }
    m_wake.notify_all();
    std::thread watch;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        // The watch thread itself ends its loop; the next start or Close
        // joins it.
        if (m_watchThread.get_id() == std::this_thread::get_id()) {
            return;
        }
        watch = std::move(m_watchThread);
    }
    if (watch.joinable()) {
        watch.join();
    }
}

void PluginHeader::OnWaitTick() {}

void PluginHeader::OnPluginWndFound() {
    if (PluginCallBack* callback = _Callback()) {
        if (m_nRestart != 0) {
            callback->OnPluginReopened(this);
        } else {
            callback->OnPluginOpened(this);
        }
    }
    m_nState = PLUGIN_STATE_RUNNING;
    StartWatchThread();
}

void PluginHeader::OnPluginClosed() {
    m_nState = PLUGIN_STATE_IDLE;
    if (PluginCallBack* callback = _Callback()) {
        callback->OnPluginClosed(this);
    }
    m_pCallback = nullptr;
    m_nState = PLUGIN_STATE_IDLE;
    m_nShown = 0;
    m_hPluginWnd = nullptr;
}

void PluginHeader::SyncPluginWnd() {
    HWND window = m_hPluginWnd;
    if (window == nullptr || !IsPluginWindow(window)) {
        return;
    }
    HWND host = _HostInfo().hostWnd;
    if (IsShown() != 0 && !(host != nullptr && IsIconic(host))) {
        ShowPluginWnd();
        UpdatePluginWndPos(window);
    } else {
        HidePluginWnd(0);
    }
}

void PluginHeader::UpdatePluginWndPos(HWND window) {
    RECT wanted;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        wanted = m_rcPlugin;
    }
    if (!ValidRect(wanted)) {
        return;
    }
    RECT now{};
    GetWindowRect(window, &now);
    if (now.left != wanted.left || now.top != wanted.top ||
        now.right - now.left != wanted.right - wanted.left ||
        now.bottom - now.top != wanted.bottom - wanted.top) {
        MoveWindow(window, wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top,
                   TRUE);
    }
}

std::wstring PluginHeader::GetDisplayName() {
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_serverInfo.name.empty() ? m_serverInfo.name : m_localItem.name;
}

CPluginLocalItem PluginHeader::GetLocalItem() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_localItem;
}

void PluginHeader::SetLocalItem(const CPluginLocalItem& item) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_localItem = item;
}

CPluginServerInfo PluginHeader::GetServerInfo() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_serverInfo;
}

void PluginHeader::SetServerInfo(const CPluginServerInfo& info) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_serverInfo = info;
}

int PluginHeader::SendCommand(int code) {
    return SendCommand(code, std::wstring());
}

int PluginHeader::SendCommand(int code, const std::wstring& text) {
    HWND window = m_hPluginWnd;
    if (window == nullptr || !IsWindow(window)) {
        return 0;
    }
    // The text as UTF-16 code units, without terminator.
    std::vector<unsigned char> bytes;
    for (wchar_t c : text) {
        uint32_t cp = static_cast<uint32_t>(c);
        auto unit = [&bytes](uint32_t u) {
            bytes.push_back(static_cast<unsigned char>(u & 0xFF));
            bytes.push_back(static_cast<unsigned char>((u >> 8) & 0xFF));
        };
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp <= 0xFFFF ? cp : 0xFFFD);
        }
    }
    COPYDATASTRUCT data{};
    data.dwData = static_cast<ULONG_PTR>(code);
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.empty() ? nullptr : bytes.data();
    return static_cast<int>(SendMessageW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(_HostInfo().hostWnd),
                                         reinterpret_cast<LPARAM>(&data)));
}

int PluginHeader::Launch(int restart) {
    m_nState = PLUGIN_STATE_WAITING;
    StopWatchThread(1);
    m_nRestart = restart;
    if (restart != 0) {
        if (PluginCallBack* callback = _Callback()) {
            callback->OnPluginRestarting(this);
        }
    }
    // A running instance is ended, so that the tool always starts afresh.
    if (CheckPluginWnd() != 0) {
        TerminateOrHide(1);
    }
    if (IsInstalled() == 0) {
        Loglane::InfoLog("PluginHeader::Launch(%d) not installed", m_nCode);
        return 0;
    }
    m_nLaunched = LaunchProcess(restart);
    _StartWaitThread();
    return m_nLaunched;
}

int PluginHeader::CloseTool(int kill) {
    m_nState = PLUGIN_STATE_CLOSING;
    // A tool window that this client did not start itself is given back,
    // not ended.
    int result = m_nLaunched != 0 ? TerminateOrHide(kill) : DetachWindow();
    OnPluginClosed();
    return result;
}

PluginHostInfo PluginHeader::_HostInfo() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hostInfo;
}

HWND PluginHeader::_SavedOwner() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_snapshot.savedOwner;
}

bool PluginHeader::_Sleep(uint64_t ms, const std::function<bool()>& keepOn) {
    std::unique_lock<std::mutex> lock(m_lock);
    bool woken = m_wake.wait_for(lock, KesClock::ToReal(ms), [&] { return m_bStop.load() || !keepOn(); });
    return !woken;
}

bool PluginHeader::_Watching(unsigned generation) const {
    return m_bWatching && m_nWatchGeneration == generation;
}

void PluginHeader::_StartWaitThread() {
    std::thread previous;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        if (m_bStop) {
            return;
        }
        // One wait thread per start: a previous one (ended, or ending after
        // it found the last window) is replaced and joined.
        if (m_waitThread.joinable() && m_waitThread.get_id() != std::this_thread::get_id()) {
            previous = std::move(m_waitThread);
        }
        unsigned generation = ++m_nWaitGeneration;
        m_waitThread = std::thread(&PluginHeader::_WaitLoop, this, generation);
    }
    { std::lock_guard<std::mutex> guard(m_lock); }
    m_wake.notify_all();
    if (previous.joinable()) {
        previous.join();
    }
}

void PluginHeader::_WaitLoop(unsigned generation) {
    auto current = [this, generation] { return m_nWaitGeneration == generation; };
    while (!m_bStop && current()) {
        if (CheckPluginWnd() != 0) {
            if (current()) {
                OnPluginWndFound();
            }
            break;
        }
        if (m_nState != PLUGIN_STATE_WAITING) {
            break;
        }
        OnWaitTick();
        _Sleep(kWaitPeriodMs, [this, current] { return m_nState == PLUGIN_STATE_WAITING && current(); });
    }
}

void PluginHeader::_WatchLoop(unsigned generation) {
    while (!m_bStop && _Watching(generation)) {
        if (m_nState == PLUGIN_STATE_RUNNING) {
            // Closed by the user or crashed while its page shows it. The
            // shown state is looked at again after the window and process
            // checks: a hide that came before the end they saw stops the
            // restart.
            if (IsShown() != 0 && CheckPluginWnd() == 0 && IsProcessRunning() == 0 && IsShown() != 0) {
                Loglane::InfoLog("PluginHeader::_WatchLoop(%d) restarts the tool", m_nCode);
                Launch(1);
            }
            SyncPluginWnd();
        }
        _Sleep(static_cast<uint64_t>(m_nWatchInterval.load()),
               [this, generation] { return _Watching(generation); });
    }
}

void PluginHeader::_JoinThreads() {
    std::thread wait;
    std::thread watch;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        // A thread cannot join itself: one that closes from its own callback
        // stays for the next start, Close or the destructor.
        if (m_waitThread.get_id() != std::this_thread::get_id()) {
            wait = std::move(m_waitThread);
        }
        if (m_watchThread.get_id() != std::this_thread::get_id()) {
            watch = std::move(m_watchThread);
        }
    }
    if (wait.joinable()) {
        wait.join();
    }
    if (watch.joinable()) {
        watch.join();
    }
}
