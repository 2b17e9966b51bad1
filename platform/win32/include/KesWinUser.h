// User side of our Win32 subset: window classes and windows, per-thread
// message queues, posted and sent messages, timers. Include <windows.h>, not
// this header.
//
// Windows live in one process-wide table; each belongs to the thread that
// created it, and its procedure runs only on that thread. Top-level windows of
// other processes of the same user are reached over the process bus
// (CProcessBus): FindWindowW and EnumWindows find them; their text, class,
// styles, rectangle, visibility, parent, owner, thread and process can be
// read; they can be shown, minimised, restored, moved, re-styled, enabled,
// focused, given a parent of another process (SetParent) or an owner
// (GWLP_HWNDPARENT) and back, posted messages with integer parameters, and
// sent such messages or WM_COPYDATA (its payload is copied). No pointer crosses: system messages
// with a pointer parameter are refused across processes. A thread gets its
// message queue on its first message call (PeekMessageW creates it, as on
// Windows). Nothing is drawn: windows have text, geometry and visibility.
#pragma once

#include "KesWinDef.h"

// ---- message numbers ---------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_UNICHAR 0x0109
#define WM_KEYLAST 0x0109
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_USER 0x0400
#define WM_APP 0x8000

// ---- styles and commands -----------------------------------------------------

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

#define CW_USEDEFAULT (static_cast<int>(0x80000000))

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// WM_SYSCOMMAND commands that DefWindowProcW carries out.
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

#define SMTO_NORMAL 0x0000u
#define SMTO_BLOCK 0x0001u
#define SMTO_ABORTIFHUNG 0x0002u

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200  // taken; the owner keeps its place (owners are not restacked here)

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

#define RDW_INVALIDATE 0x0001u
#define RDW_ERASE 0x0004u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u
#define PM_QS_SENDMESSAGE 0x00400000u

#define QS_SENDMESSAGE 0x0040u
#define QS_ALLINPUT 0x04FFu
#define USER_TIMER_MINIMUM 0x0000000Au

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
#define HWND_MESSAGE (reinterpret_cast<HWND>(-3))

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTATOM(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define COLOR_WINDOW 5

// ---- structures ----------------------------------------------------------------

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    // This platform: the process that posted the message when it came over
    // the bus from another one, 0 for this process's own.
    DWORD lPrivate;
} MSG, *LPMSG;

// WM_WINDOWPOSCHANGING's record (lParam): SetWindowPos sends it to a window
// of this process before the change; what the procedure writes into it is
// what is applied. WM_WINDOWPOSCHANGED carries the place taken, after
// SetWindowPos or a move of the window manager, before WM_MOVE and WM_SIZE.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

typedef struct tagWNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW;

typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA;

typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

// WM_COPYDATA: lpData stays valid only while the receiver handles the message.
// From another process, wParam is a handle that GetWindowThreadProcessId
// resolves to the sending process as the system saw it (the sender window it
// named when that window is really the sender's), so a receiver can check
// who is talking.
typedef struct tagCOPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

// ---- window classes and windows --------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* wndClass);
ATOM RegisterClassExA(const WNDCLASSEXA* wndClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// A parent of NULL or GetDesktopWindow() makes a top-level window; another
// window as parent makes a child (WS_CHILD) or an owned window. Sends
// WM_NCCREATE and WM_CREATE; -1 from WM_CREATE fails the creation.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Only the owner thread may destroy a window. Sends WM_DESTROY and then
// WM_NCDESTROY, destroys children and owned windows, kills the window's
// timers and drops its queued messages (see KesSetDiscardProc).
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetDesktopWindow();
HWND GetParent(HWND window);
HWND SetParent(HWND child, HWND newParent);
int GetClassNameW(HWND window, LPWSTR className, int maxCount);
int GetWindowTextW(HWND window, LPWSTR text, int maxCount);
int GetWindowTextLengthW(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Previous visibility. Minimising sends WM_SIZE with SIZE_MINIMIZED, and
// restoring a minimised window WM_SIZE with SIZE_RESTORED (both with the
// window's size, which this platform keeps while it is minimised).
BOOL ShowWindow(HWND window, int command);
// RDW_INVALIDATE (or no flags) marks the rectangle to be painted again and
// RDW_UPDATENOW paints it at once, on a window shown on the display
// (KesWinDisplay.h); headless, nothing is drawn. TRUE for a window.
BOOL RedrawWindow(HWND window, const RECT* updateRect, void* updateRegion, UINT flags);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);  // minimised by ShowWindow
BOOL IsZoomed(HWND window);  // maximised by ShowWindow
// Brought to the front (and, on the display, raised and given the keyboard).
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// The active window of the calling thread: the foreground window when the
// thread made it, else null.
HWND GetActiveWindow();
// Raised above the other top-level windows (on the display).
BOOL BringWindowToTop(HWND window);
// Keyboard focus (one per process here): WM_KILLFOCUS to the old window,
// WM_SETFOCUS to the new one. Returns the previous focus.
HWND SetFocus(HWND window);
HWND GetFocus();
// Children (WS_CHILD) at any depth, parents before their children.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// Paints what is invalid at once (shown on the display only).
BOOL UpdateWindow(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);  // previous value
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
// Top-level windows by class and title (either may be NULL), compared
// without regard to case as Windows does; this process's windows first, then
// those of the other processes on the bus. A window given a parent with
// SetParent is no longer top-level (here and for other processes) until
// SetParent gives it back to the desktop.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
// Top-level windows, this process's most recently created first, then those
// of the other processes on the bus (each process asked once: within the
// callback, GetWindowTextW and GetClassNameW of such a window read its title
// and class as they were when it was listed).
BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName);

// ---- messages ------------------------------------------------------------------

// FALSE (ERROR_INVALID_WINDOW_HANDLE) when the window is gone: the sender
// still owns whatever record it meant to hand over. NULL posts to the
// calling thread.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Same thread: a direct call. Another thread: blocks until that thread has
// handled it; meanwhile messages sent to the caller's own windows are
// handled, so two threads sending to each other do not deadlock. 0 when the
// window is gone or its thread ends before handling it.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessageW, but gives up waiting after `timeout` clock milliseconds
// (0 and ERROR_TIMEOUT; the message is still handled later, as on Windows).
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result);
// The same name gives the same number (0xC000 and up) within the process.
UINT RegisterWindowMessageW(LPCWSTR name);
void PostQuitMessage(int exitCode);
// 1 for a message, 0 for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL WaitMessage();
// Without objects (count 0): WAIT_OBJECT_0 when a message is there,
// WAIT_TIMEOUT when none came in time. With objects (wait-any only; waitAll
// is refused): WAIT_OBJECT_0 + i when object i is signalled, WAIT_TIMEOUT
// when the time passed; messages that other threads send to this thread are
// handled during the wait (as the PeekMessageW that the caller makes on
// WAIT_OBJECT_0 + count would handle them), so that value never comes back
// and posted messages wait for the thread's loop, whatever the wake mask.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

// ---- timers --------------------------------------------------------------------

// WM_TIMER on the thread that owns the window (or the calling thread for a
// NULL window); with a TIMERPROC, DispatchMessageW calls it instead of the
// window procedure. The same window and id again resets the timer.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// ---- this platform's additions ---------------------------------------------

// One step of a message loop with an idle report: handles sent messages,
// then takes the next posted or timer message into *msg, waiting at most
// `milliseconds` (0: no wait, INFINITE: until one comes).
enum KES_LOOP_STEP {
    KES_LOOP_MESSAGE = 1,  // *msg holds a message to translate and dispatch
    KES_LOOP_QUIT = 0,     // *msg holds WM_QUIT; wParam is the exit code
    KES_LOOP_IDLE = 2,     // the queue stayed empty for the whole wait
};
KES_LOOP_STEP KesGetMessageTimeout(LPMSG msg, DWORD milliseconds);

// Posted messages that never reach a window procedure (the window was
// destroyed first, or its thread ended) are handed to the discard procedure
// registered for their number, so that a record they carry is freed. Runs on
// the thread that destroyed the window or on the ending thread.
typedef void (*KES_DISCARDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void KesSetDiscardProc(UINT messageFirst, UINT messageLast, KES_DISCARDPROC proc);

// Windows of a class, and messages of a range, for this process only: their
// parameters are addresses (a task to run, a record to free), which must
// never come from another process. The bus delivers no message of such a
// range and nothing at all to a window of such a class, and does not let
// other processes find, list or describe those windows. Registered before
// the first such window is made or message posted; never undone.
BOOL KesRegisterInProcessClass(LPCWSTR className);
BOOL KesRegisterInProcessMessages(UINT messageFirst, UINT messageLast);

// The origin of the message that the calling thread's window procedure is
// handling now: the process id of the other process that posted or sent it
// over the bus, or 0 for a message of this process (and outside any window
// procedure). Nested messages have their own origin; the outer one's comes
// back when they return. A handler refuses or accepts a message by origin
// with it (as InSendMessageEx tells a handler how a message came).
DWORD KesGetMessageSenderProcess();
// TRUE when that message came from another process.
BOOL KesIsMessageFromOtherProcess();

// SIGINT and SIGTERM post WM_CLOSE to the process's visible top-level
// windows (to every top-level window when none is visible), as a user
// closing them would. Installed when the first window is created; with no
// window left, the signal's default action ends the process.
//   - With a main window set (KesSetCloseOnSignalWindow; the UI library's
//     main loop sets its main window) the WM_CLOSE goes to that window
//     alone, visible or not: closing the program is its decision, and its
//     satellite windows are left to it.
//   - While a window of the process asks the user something (a message
//     box registered with KesAddInterruptAnswer), the signal answers the
//     newest such window that still exists instead: it is posted the
//     message given there (for a message box its affirmative button). So
//     an interrupt at a question asked on closing confirms it; a question
//     that opens while the signal's own WM_CLOSE is dispatched is answered
//     at once, since the signal already said to end.
void KesInstallCloseOnSignal();
void KesSetCloseOnSignalWindow(HWND window);
void KesAddInterruptAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void KesRemoveInterruptAnswer(HWND window);

// WM_GETMINMAXINFO's record (lParam): the tracking sizes a window allows.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;
