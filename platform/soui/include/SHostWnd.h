// A native window (of the application's host class) that holds a tree of
// headless windows built from a layout ("LAYOUT:XML_..."). The host is the
// root window of that tree; its rectangles are in the host's client
// coordinates. Message maps (ProcessWindowMessage) and event maps
// (_HandleEvent) of derived windows run before the host's own handling.
#pragma once

#include <pugixml.hpp>

#include "SWindow.h"

namespace SOUI {

class SRichEdit;

class SHostWnd : public SWindow, public ISwndContainer {
    SOUI_CLASS_NAME(SHostWnd, SWindow, L"hostwnd")
public:
    explicit SHostWnd(const wchar_t* pszResName = nullptr);
    ~SHostWnd() override;

    // Creates the native window; a size of 0 takes the layout's size, x or y
    // of CW_USEDEFAULT counts as 0. The layout is built during WM_CREATE.
    HWND Create(HWND hWndParent, DWORD dwStyle, DWORD dwExStyle, int x, int y, int nWidth, int nHeight);
    // A pop-up owned by hWndParent.
    HWND Create(HWND hWndParent, int x = 0, int y = 0, int nWidth = 0, int nHeight = 0);
    // Destroys the native window (the tree of windows goes with it).
    BOOL DestroyWindow();

    HWND m_hWnd = nullptr;
    HWND GetHostHwnd() override { return m_hWnd; }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    BOOL ShowWindow(int nCmdShow);
    // Shows or hides the host with the system's window animation (which has
    // no time of its own here, see AnimateWindow).
    BOOL AnimateHostWindow(DWORD dwTime, DWORD dwFlags);
    // The native window's rectangle (screen coordinates) and client area.
    BOOL GetWindowRect(LPRECT prc) const;
    BOOL GetClientRect(LPRECT prc) const;
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Centres on the reference window, or on the work area without one.
    void CenterWindow(HWND hWndCenter = nullptr);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    SWindow* GetRoot() { return this; }
    const SStringW& GetLayoutName() const { return m_strXmlLayout; }

    // Scale percentage of this window's layout (the application's default
    // scale when created); changing it lays the tree out again.
    int GetScale() const override { return m_nScale; }
    void SetScale(int nScale);

    // The control that a click at a client point is for: the one that a
    // press and release there fire (null outside the tree). SUiActions aims
    // its clicks with it.
    SWindow* ClickTargetAt(CPoint pt);
    // This platform's message for a text committed at once (as an input
    // method commits a word): wParam is a const wchar_t* that lives for the
    // call (SendMessage within the process). It goes into the focused edit
    // box as one input, as WM_CHAR does with one character.
    static UINT TypedTextMessage();
    // The host's handling of the pointer and the keys (WM_MOUSEMOVE,
    // WM_MOUSELEAVE, WM_LBUTTON*, WM_CHAR and TypedTextMessage): the
    // window procedure hands the input of the display here, and SUiActions
    // the input of a scripted user, on the host's thread. FALSE for other
    // messages.
    BOOL HandleUserInput(UINT uMsg, WPARAM wParam, LPARAM lParam);

    // ---- ISwndContainer
    BOOL OnFireEvent(EventArgs& evt) override;
    // The control that holds the mouse; the host window holds the system's
    // capture meanwhile, so moves past the window's edge come too.
    SWindow* OnSetSwndCapture(SWindow* wnd) override;
    BOOL OnReleaseSwndCapture(SWindow* wnd) override;
    SWindow* GetSwndCapture() override;
    // The layout's "trCtx", else its name.
    SStringW GetTranslatorContext() const override { return m_strTrCtx; }

    // The message map of the host: WM_CREATE builds the layout, WM_SIZE lays
    // it out, WM_DESTROY takes the tree down. Derived maps chain to it.
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0);
    BOOL _HandleEvent(EventArgs* /*pEvt*/) override { return FALSE; }

    // The window procedure of the host class.
    static LRESULT CALLBACK _WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static SHostWnd* FromHwnd(HWND hWnd);

protected:
    virtual int OnCreateHost(LPCREATESTRUCTW lpCreateStruct);
    virtual void OnDestroyHost();
    // After WM_NCDESTROY; the object may delete itself here.
    virtual void OnFinalMessage(HWND /*hWnd*/) {}
    BOOL _LoadLayout();
    void _BuildFromLayout();

    // Shown on the display: WM_PAINT paints the invalid part of the tree
    // into the window's picture; the pointer and the keys reach the control
    // under them, which fires the events that SUiDriver fires.
    void _OnDrawnPaint();
    BOOL _OnDrawnInput(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Hover, press and click of the host itself, and typed characters.
    BOOL _OnDrawnPointer(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The deepest visible window at a client point (the last sibling on top).
    SWindow* _HitTest(SWindow* wnd, CPoint pt);
    // Whether the window is still in this host's tree.
    BOOL _InTree(SWindow* wnd);
    void _SetHover(SWindow* wnd);
    // The focused, usable edit box of this tree, or null.
    SRichEdit* _FocusedEdit();

    SStringW m_strXmlLayout;
    pugi::xml_document m_xmlLayout;
    bool m_layoutLoaded = false;
    int m_nScale = 100;
    SWindow* m_pHover = nullptr;
    SWindow* m_pPushed = nullptr;
    SWindow* m_pCapture = nullptr;
    SStringW m_strTrCtx;
};

}  // namespace SOUI

// ---- message maps of host windows (the WTL form)

#define BEGIN_MSG_MAP_EX(theClass)                                                                      \
public:                                                                                                 \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,     \
                              DWORD dwMsgMapID = 0) override {                                          \
        BOOL bOldHandled = IsMsgHandled();                                                              \
        BOOL bRet = _ProcessWindowMessageMap(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);          \
        SetMsgHandled(bOldHandled);                                                                     \
        return bRet;                                                                                    \
    }                                                                                                   \
    BOOL _ProcessWindowMessageMap(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                                  DWORD dwMsgMapID) {                                                   \
        (void)hWnd;                                                                                     \
        (void)dwMsgMapID;

#define CHAIN_MSG_MAP(theChainClass)                                                \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) { \
        return TRUE;                                                                \
    }

#define END_MSG_MAP() \
    return FALSE;     \
    }

// int func(LPCREATESTRUCTW)
#define MSG_WM_CREATE(func)    \
    KES_MSG_HANDLER(WM_CREATE, \
                    lResult = static_cast<LRESULT>(func(reinterpret_cast<LPCREATESTRUCTW>(lParam))))

// BOOL func(HWND wndFocus, LPARAM lInitParam)
#define MSG_WM_INITDIALOG(func)    \
    KES_MSG_HANDLER(WM_INITDIALOG, \
                    lResult = static_cast<LRESULT>(func(reinterpret_cast<HWND>(wParam), lParam)))

// void func()
#define MSG_WM_DESTROY(func) KES_MSG_HANDLER(WM_DESTROY, (func(), lResult = 0))

// void func()
#define MSG_WM_CLOSE(func) KES_MSG_HANDLER(WM_CLOSE, (func(), lResult = 0))

// void func(UINT_PTR idEvent)
#define MSG_WM_TIMER(func) KES_MSG_HANDLER(WM_TIMER, (func(static_cast<UINT_PTR>(wParam)), lResult = 0))

// void func(UINT nType, SOUI::CSize size)
#define MSG_WM_SIZE(func)                                                                                   \
    KES_MSG_HANDLER(WM_SIZE, (func(static_cast<UINT>(wParam), SOUI::CSize(LOWORD(lParam), HIWORD(lParam))), \
                              lResult = 0))

#define CHAIN_EVENT_MAP(ChainClass)       \
    if (ChainClass::_HandleEvent(pEvt)) { \
        return TRUE;                      \
    }
