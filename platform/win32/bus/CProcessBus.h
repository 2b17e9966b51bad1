// Windows across processes of the same user. Every process that has a
// top-level window listens on a local socket "<pid>.sock" in a per-user bus
// folder; other processes find its windows by class and title, read their
// text, styles and visibility, post them messages with integer parameters and
// send them WM_COPYDATA (the payload is copied) by asking that socket.
//
// The folder is KES_WIN32_BUS_DIR when set, otherwise the user's runtime
// folder (KesWin32::GetUserRuntimeFolder: "kestrin-win32" in
// $XDG_RUNTIME_DIR, otherwise /tmp/kestrin-win32-<uid>). It must be a real
// folder of this user that nobody else can open (0700); otherwise the bus
// stays off. With KES_WIN32_BUS_PRIVATE=1 (and no KES_WIN32_BUS_DIR) the
// first process makes a fresh folder inside the runtime folder for itself
// and the processes it starts, so that parallel test runs do not see each
// other's windows.
//
// Remote windows get handles of their own range here, never equal to a local
// handle. A socket whose process is gone refuses connections; it is removed
// when met, so a dead process's windows disappear.
#pragma once

#include <windows.h>

#include "CBusWire.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KesWin32 {

class CWin32Window;

struct RemoteWindowInfo {
    DWORD processId = 0;
    DWORD threadId = 0;
    DWORD style = 0;  // with WS_VISIBLE when visible
    DWORD exStyle = 0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool enabled = true;
    RECT rect = {0, 0, 0, 0};
    std::wstring className;
    std::wstring title;
    HWND parent = nullptr;  // what GetParent answers, as a handle of this process
    HWND owner = nullptr;   // what GWLP_HWNDPARENT reads
};

// An operation on a window of another process (see BusMessages::EControlOp).
struct RemoteControl {
    uint32_t op = 0;
    int32_t index = 0;
    int64_t value = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t flags = 0;
    HWND ref = nullptr;  // a window handed over: a new parent or owner
};

class CProcessBus {
public:
    static CProcessBus& Instance();

    // Handles of windows of other processes.
    static bool IsRemote(HWND window);

    // The process has a top-level window: start answering the others.
    void EnsureListening();
    // The bus folder ("" when the bus is off).
    std::string Folder();

    // Lookups in the other processes of the bus.
    HWND FindRemote(LPCWSTR className, LPCWSTR title);
    // With `listing`, each window's title and class as listed, for a
    // CListing on this thread.
    struct ListedWindow {
        std::wstring title;
        std::wstring className;
    };
    std::vector<HWND> EnumRemote(std::map<HWND, ListedWindow>* listing = nullptr);

    // While one lives on a thread (EnumWindows's callbacks), the title and
    // class of a window listed by it are read from the listing rather than
    // asked of its process again.
    class CListing {
    public:
        CListing();
        ~CListing();
        CListing(const CListing&) = delete;
        CListing& operator=(const CListing&) = delete;
        std::map<HWND, ListedWindow>& Windows() { return m_windows; }

    private:
        std::map<HWND, ListedWindow> m_windows;
        CListing* m_outer;
    };
    static bool Listed(HWND window, ListedWindow* out);
    // False (ERROR_INVALID_WINDOW_HANDLE) when the window or its process is gone.
    bool Describe(HWND window, RemoteWindowInfo* info);
    // The process a remote handle belongs to (0 when unknown); also for the
    // sender handle a WM_COPYDATA receiver gets, which may name no window.
    DWORD ProcessOf(HWND window);

    BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Blocks until the other process has handled the message (or timeoutMs
    // clock milliseconds, INFINITE for none, have passed: false and
    // ERROR_TIMEOUT); messages sent to the caller's own windows are handled
    // meanwhile. False without a time-out when the window or process is gone.
    bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT* result);
    BOOL Show(HWND window, int command);
    // Carries out `control` on a window of another process, handling what is
    // sent to the caller's own windows meanwhile (its procedure may send
    // back). False (error set) when refused or the window is gone; *value
    // and *ref get the operation's answer.
    bool Control(HWND window, const RemoteControl& control, LONG_PTR* value, HWND* ref);

    // A window as every process names it: its process and its handle there
    // ((0, 0) for none and the desktop).
    void Identify(HWND window, DWORD* pid, uint64_t* handle);
    // The handle of this process for a window so named: its own handle for
    // one of this process, a proxy for another's, nullptr for (0, 0).
    HWND Resolve(DWORD pid, uint64_t handle);

    // Tests: how many handles of other processes' windows are remembered.
    size_t ProxyCountForTesting();
    // Tests: waits up to `realMs` for every connection's worker to have
    // ended and been joined; true when none is left.
    bool WaitWorkersJoinedForTesting(uint64_t realMs);
    // Tests: while on, a worker that has answered waits before it closes
    // its connection and ends, as on a machine too busy to run it.
    void HoldAnsweredWorkersForTesting(bool hold);

    // Whether a message may cross to another process with these parameters:
    // messages from WM_USER up carry plain integers; of the system's messages
    // only those without a pointer parameter may, and WM_COPYDATA only sent.
    static bool MayCross(UINT message, LPARAM lParam, bool sent);

private:
    CProcessBus();

    struct Target {
        DWORD pid = 0;
        uint64_t remote = 0;  // the window's handle in its own process
    };

    bool _ResolveFolder();
    HWND _Proxy(DWORD pid, uint64_t remote);
    bool _Target(HWND window, Target* target);
    void _ForgetProcess(DWORD pid);
    void _ForgetProcessLocked(DWORD pid);
    std::vector<DWORD> _Peers();
    // Connects to a peer and checks that it runs as this user; -1 when the
    // peer is gone (its stale socket is removed) or not this user's.
    int _Connect(DWORD pid, bool forQuery);
    // Asks a peer and reads its answer of the request's kind; false when the
    // peer is gone or the answer is malformed.
    template <typename TAnswer>
    bool _Ask(DWORD pid, const std::string& frame, TAnswer* answer);

    void _Listen(int listenFd);
    void _Serve(int fd, DWORD peer);
    // A window of this process that other processes may reach: not one of
    // an in-process class; nullptr otherwise.
    std::shared_ptr<CWin32Window> _Exposed(HWND window);
    void _ServeFind(int fd, DWORD peer, const std::vector<uint8_t>& body);
    void _ServeEnum(int fd, const std::vector<uint8_t>& body);
    void _ServeInfo(int fd, DWORD peer, const std::vector<uint8_t>& body);
    void _ServePost(int fd, DWORD peer, const std::vector<uint8_t>& body);
    void _ServeSend(int fd, DWORD peerPid, const std::vector<uint8_t>& body);
    void _ServeShow(int fd, const std::vector<uint8_t>& body);
    void _ServeControl(int fd, DWORD peerPid, const std::vector<uint8_t>& body);
    // Writes a request on a new connection and reads its answer while this
    // thread handles sends to its own windows; false (error set) on time-out
    // or when the peer is gone.
    bool _Exchange(DWORD pid, const std::string& frame, DWORD timeoutMs, EBusKind* kind,
                   std::vector<uint8_t>* body);
    // Joins every worker as soon as it ends, until the bus stops.
    void _Reap();
    // At exit: stops the listener, cuts the open connections and joins the
    // workers (those held in a window procedure past a bound are let go).
    void _Stop();
    static void _StopAtExit();

    std::mutex m_lock;
    bool m_folderResolved = false;
    std::string m_folder;
    bool m_listening = false;
    std::string m_socketPath;
    std::map<std::pair<DWORD, uint64_t>, uintptr_t> m_proxies;
    std::map<uintptr_t, Target> m_targets;
    // Each peer's handles, oldest first: bounded, and dropped with the peer.
    std::map<DWORD, std::deque<uintptr_t>> m_proxyOrder;
    uintptr_t m_nextProxy;
    std::mutex m_workersLock;
    std::condition_variable m_workersChanged;
    struct Worker;
    std::vector<std::shared_ptr<Worker>> m_workers;
    bool m_stopping = false;
    bool m_holdAnsweredForTesting = false;
    int m_listenFd = -1;
    std::thread m_listener;
    std::thread m_reaper;
};

}  // namespace KesWin32
