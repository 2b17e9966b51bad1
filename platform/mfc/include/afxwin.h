// The least of MFC that the extra-channel helper is written against, over
// our Win32 subset (include <afxwin.h>, link kes_platform_mfc): command
// targets with message maps, windows (CWnd), the application object
// (CWinApp) and the framework's entry (AfxWinMain), rectangles and a paint
// context that draws nothing. Dialogs are in afxdialogex.h, the shell and
// visual managers in afxcontrolbars.h, and the program's resource table
// (dialog templates, icons) in AfxResources.h.
//
// Message maps keep MFC's macros; each entry is a message (or a command
// id) and a small function that calls the class's handler, so the handler
// keeps its MFC signature. Windows that the framework makes are found again
// by handle on their own thread (the permanent map); CWnd::FromHandle gives
// a temporary object for any other handle, valid while the message that
// brought it is handled.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// ---- what the framework adds to the Win32 names ---------------------------------

#ifndef WM_ICONERASEBKGND
#define WM_ICONERASEBKGND 0x0027
#endif
#ifndef WM_QUERYDRAGICON
#define WM_QUERYDRAGICON 0x0037
#endif
#ifndef WM_SETICON
#define WM_SETICON 0x0080
#endif
#ifndef ICON_SMALL
#define ICON_SMALL 0
#define ICON_BIG 1
#endif
#ifndef SC_CLOSE
#define SC_CLOSE 0xF060
#endif
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#endif
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif
#ifndef SS_LEFT
#define SS_LEFT 0x00000000L
#endif
#ifndef DS_MODALFRAME
#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_SHELLFONT 0x48L
#endif

#define afx_msg
#define AFXAPI

class CCmdTarget;
class CWnd;
class CWinApp;

// ---- message maps ---------------------------------------------------------------

// Calls the handler of one entry; what it returns is the message's result.
typedef LRESULT (*AFX_PMSG)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // 0 ends the map
    UINT nID;       // WM_COMMAND entries: the command id
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// clang-format off
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                       \
        typedef theClass ThisClass;                                                         \
        typedef baseClass TheBaseClass;                                                     \
        static_assert(sizeof(ThisClass) > 0 && sizeof(TheBaseClass) > 0, "complete types"); \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                          \
            {0, 0, nullptr}};                                                      \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,    \
                                              &_messageEntries[0]};                \
        return &messageMap;                                                        \
    }

#define ON_WM_PAINT()                                                 \
    {WM_PAINT, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->OnPaint();                  \
         return 0;                                                    \
     }},

#define ON_WM_QUERYDRAGICON()                                                     \
    {WM_QUERYDRAGICON, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {     \
         HCURSOR cursor = static_cast<ThisClass*>(target)->OnQueryDragIcon();     \
         return reinterpret_cast<LRESULT>(cursor);                                \
     }},

#define ON_WM_COPYDATA()                                                                    \
    {WM_COPYDATA, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT {      \
         CWnd* sender = CWnd::FromHandle(reinterpret_cast<HWND>(wParam));                   \
         auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);                            \
         return static_cast<ThisClass*>(target)->OnCopyData(sender, data);                  \
     }},

#define ON_WM_TIMER()                                                             \
    {WM_TIMER, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM) -> LRESULT {      \
         static_cast<ThisClass*>(target)->OnTimer(static_cast<UINT_PTR>(wParam)); \
         return 0;                                                                \
     }},

#define ON_WM_CLOSE()                                                 \
    {WM_CLOSE, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->OnClose();                  \
         return 0;                                                    \
     }},

#define ON_MESSAGE(message, memberFxn)                                                  \
    {message, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT {      \
         auto handler = static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(memberFxn); \
         return (static_cast<ThisClass*>(target)->*handler)(wParam, lParam);            \
     }},

#define ON_COMMAND(id, memberFxn)                                                           \
    {WM_COMMAND, static_cast<UINT>(id), [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         (static_cast<ThisClass*>(target)->*(memberFxn))();                                 \
         return 0;                                                                          \
     }},
// clang-format on

// ---- run-time class names (what the visual-manager selection names) ------------

struct CRuntimeClass {
    const char* m_lpszClassName;
};

#define DECLARE_DYNCREATE(class_name) \
public:                               \
    static const CRuntimeClass class##class_name;

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    const CRuntimeClass class_name::class##class_name = {#class_name};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// ---- rectangles -----------------------------------------------------------------

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}  // NOLINT: MFC converts implicitly
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// ---- command targets --------------------------------------------------------------

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Runs the command's entry of this object's maps; FALSE when none has one.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry for the message (and command id) along this object's
    // maps, from its own class up to CCmdTarget.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nID) const;
};

// ---- windows ----------------------------------------------------------------------

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object the framework made for the handle, or a temporary one that
    // lives while the current message is handled. NULL for NULL.
    static CWnd* FromHandle(HWND hWnd);
    // Only windows made through the framework on this thread.
    static CWnd* FromHandlePermanent(HWND hWnd);

    BOOL DestroyWindow();
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // TRUE when the style changed.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    // The window's big or small icon; returns the one it had.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;
    BOOL IsIconic() const;
    BOOL ShowWindow(int nCmdShow);
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void SetWindowText(LPCWSTR lpszString);
    std::wstring GetWindowText() const;

    // The framework's handling of one message: the message map, then the
    // default procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The system's handling; WM_SYSCOMMAND with SC_CLOSE becomes WM_CLOSE.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now.
    LRESULT Default();
    // After the last message (WM_NCDESTROY): the object is no longer tied to
    // a window.
    virtual void PostNcDestroy() {}

    // The framework's own handlers: each passes the message on to Default().
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();

    // Makes a window of a framework class (the class procedure ties it to
    // this object before its first message).
    BOOL CreateFrameworkWindow(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                               int x, int y, int nWidth, int nHeight, HWND hWndParent);

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);

private:
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
};

// The procedure of every window class the framework registers.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The framework's window classes: "AfxWnd" for plain windows, "#32770" for
// dialogs and "Static" for static text controls. Registered once.
void AfxRegisterFrameworkClasses();

// ---- painting (nothing is drawn) ---------------------------------------------------

class CPaintDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON hIcon);

private:
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
};

// ---- the application --------------------------------------------------------------

class CWinThread : public CCmdTarget {
public:
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance() { return TRUE; }
    // The message loop until WM_QUIT; then ExitInstance's value.
    virtual int Run();
    virtual int ExitInstance();

    // The framework's loops tell the thread what WM_QUIT they saw.
    void NoteQuit(int nExitCode) { m_nQuitCode = nExitCode; }

protected:
    int m_nQuitCode = 0;
};

class CWinApp : public CWinThread {
public:
    // The one application object of the process; the framework's entry runs it.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCWSTR m_pszAppName = nullptr;
    // Set by SetRegistryKey: the company key under HKEY_CURRENT_USER\Software
    // and the application's key below it.
    LPCWSTR m_pszRegistryKey = nullptr;
    LPCWSTR m_pszProfileName = nullptr;

    virtual BOOL InitApplication() { return TRUE; }
    BOOL InitInstance() override;
    int ExitInstance() override;

    // An icon of the program's resource table; NULL when it has none.
    HICON LoadIcon(UINT nIDResource) const;

    // The framework's help command: there is no help file on this platform.
    afx_msg void OnHelp();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

    // Records where the settings would go; nothing is written until a
    // setting is.
    void SetRegistryKey(LPCWSTR lpszRegistryKey);

private:
    std::wstring m_appName;
    std::wstring m_registryKey;
    std::wstring m_profileName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The framework's start: InitApplication and InitInstance of the
// application object; when InitInstance fails, ExitInstance's value, else
// Run's. -1 without an application object.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
