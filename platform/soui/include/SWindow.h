// A window of the headless UI: a node of the control tree with a name, an id,
// text, state, attributes, a rectangle computed from its "pos", children and
// events. Nothing is drawn. Children belong to their parent.
#pragma once

#include <map>
#include <vector>

#include "CRect.h"
#include "ISwndContainer.h"
#include "SEventSet.h"
#include "SwndPosition.h"

namespace SOUI {

#define ICWND_FIRST (reinterpret_cast<SOUI::SWindow*>(0))
#define ICWND_LAST (reinterpret_cast<SOUI::SWindow*>(-1))

class SWindow : public SObject {
    SOUI_CLASS_NAME(SWindow, SObject, L"window")
    SOUI_CLASS_TYPE(Window)
public:
    SWindow();
    ~SWindow() override;

    // ---- tree
    SWindow* GetParent() const { return m_pParent; }
    SWindow* GetRoot();
    int GetChildrenCount() const { return static_cast<int>(m_children.size()); }
    SWindow* GetChild(int index) const;
    SWindow* GetPrevSibling() const;
    // Inserts a window that has no parent; pInsertAfter is a child, ICWND_FIRST or ICWND_LAST.
    void InsertChild(SWindow* pNewChild, SWindow* pInsertAfter = ICWND_LAST);
    // Takes a child out of the tree without destroying it; the caller owns it then.
    BOOL RemoveChild(SWindow* pChild);
    // Destroys a child (WM_DESTROY to its tree, then deletion). Making and
    // destroying children fails (with a log line) on a thread other than the
    // host window's.
    BOOL DestroyChild(SWindow* pChild);
    void DestroyAllChildren();
    // Destroys this window through its parent; a root cannot destroy itself.
    BOOL DestroyWindow();

    // Creates children from layout XML (one or more elements; "include"
    // elements pull in a layout by name). Returns the first window created,
    // null when none was (a malformed text is logged).
    SWindow* CreateChildren(const wchar_t* pszXml);
    virtual SWindow* CreateChildren(pugi::xml_node xmlNode);
    // After the window and its children were made from a layout element.
    virtual void OnInitFinished(pugi::xml_node /*xmlNode*/) {}

    // Search below this window by name or id, at any depth (nDeep -1) or up to
    // nDeep levels. The typed forms answer null for a window of another class.
    SWindow* FindChildByName(const wchar_t* name, int nDeep = -1);
    SWindow* FindChildByID(int id, int nDeep = -1);
    template <class T>
    T* FindChildByName2(const wchar_t* name, int nDeep = -1) {
        return sobj_cast<T>(FindChildByName(name, nDeep));
    }
    template <class T>
    T* FindChildByID2(int id, int nDeep = -1) {
        return sobj_cast<T>(FindChildByID(id, nDeep));
    }

    // ---- state
    virtual void SetVisible(BOOL bVisible, BOOL bUpdate = FALSE);
    // Own flag, or with bCheckParent whether every ancestor is visible too.
    BOOL IsVisible(BOOL bCheckParent = FALSE) const;
    void EnableWindow(BOOL bEnable, BOOL bUpdate = FALSE);
    BOOL IsDisabled(BOOL bCheckParent = FALSE) const;
    virtual void SetCheck(BOOL bCheck);
    BOOL IsChecked() const { return m_bChecked; }
    // A label's text and its tip: a string resource's name ("@string/x")
    // stands for its text, so no resource name ever reaches the screen.
    virtual void SetWindowText(const wchar_t* text);
    virtual SStringW GetWindowText() const { return m_strText; }
    ULONG_PTR GetUserData() const { return m_uData; }
    ULONG_PTR SetUserData(ULONG_PTR uData);
    void SetToolTipText(const wchar_t* text);
    SStringW GetToolTipText() const { return m_strToolTip; }
    // Its rectangle is painted again at the display's next frame (nothing
    // happens headless).
    void Invalidate();
    void SetFocus();
    BOOL IsFocused() const;
    // The mouse capture of the host: while it holds it, the window gets the
    // host's mouse messages wherever the pointer is (a drag past its edge).
    // SetCapture answers the previous holder; ReleaseCapture lets go of a
    // capture this window holds.
    SWindow* SetCapture();
    BOOL ReleaseCapture();
    BOOL HasCapture() const;

    // ---- attributes: the known ones change state; every value is kept and
    // can be read back with GetAttribute.
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;
    SStringW GetAttribute(const SStringW& name) const;
    BOOL InitFromXml(pugi::xml_node xmlNode) override;

    // ---- geometry, in the host's client coordinates
    void GetWindowRect(CRect* prc);
    CRect GetWindowRect();
    void GetClientRect(CRect* prc);
    CRect GetClientRect();
    // Places a root window (or a window without "pos") explicitly.
    void Move(const CRect& rc);
    // Marks the tree's layout out of date; it is recomputed on the next query.
    void RequestRelayout();
    // Recomputes the rectangles of this window's children (and theirs).
    void UpdateChildrenPosition();
    // Called when the layout gives the window its rectangle; TRUE when it changed.
    virtual BOOL OnRelayout(const CRect& rcWnd);
    int GetScale() const;
    // The size the window wants: a width or height of "-1" ("wrap_content")
    // in the layout takes it. Here the given size, else the offered room.
    virtual CSize GetDesiredSize(int nParentWid, int nParentHei);
    virtual CSize GetDesiredSize(LPCRECT pRcContainer);
    // Whether the layout sizes the window by its content in either direction.
    BOOL IsWrapContent() const { return m_bWrapWidth || m_bWrapHeight; }

    // ---- timers of the window: WM_TIMER with the id arrives on the UI
    // thread's loop; they go with the window.
    BOOL SetTimer(char id, UINT uElapse);
    void KillTimer(char id);

    // ---- host
    ISwndContainer* GetContainer() const;
    void SetContainer(ISwndContainer* pContainer) { m_pContainer = pContainer; }
    HWND GetHostHwnd() const;

    // ---- messages and events
    LRESULT SSendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL* pbMsgHandled = nullptr);
    virtual BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);
    BOOL IsMsgHandled() const { return m_bMsgHandled; }
    void SetMsgHandled(BOOL bHandled) { m_bMsgHandled = bHandled; }

    SEventSet* GetEventSet() { return &m_evtSet; }
    bool subscribeEvent(int id, const SlotFunctor& slot) { return m_evtSet.subscribeEvent(id, slot); }
    // Subscribers first; an event that none handled goes on to the host's
    // event map while bubbleUp is set. TRUE when someone handled it.
    virtual BOOL FireEvent(EventArgs& evt);
    // A click: the command event, for a visible and enabled window (check
    // boxes and radio buttons change their check first). FALSE when the
    // window cannot be clicked or nobody handled the event.
    virtual BOOL FireCommand();
    // The event map of windows that contain others (list rows); FALSE here.
    virtual BOOL _HandleEvent(EventArgs* /*pEvt*/) { return FALSE; }

protected:
    virtual int OnCreate(LPVOID) { return 0; }
    virtual void OnDestroy() {}
    void _Relayout(const CRect& parent);
    void _EnsureLayout();
    void _SendDestroy();
    void _NotifyShow(BOOL bShow);
    // Keeps the text as it stands: what a user types is data, never a name.
    void _SetTextAsIs(const SStringW& text);
    // A label's text in the installed language (itself without one).
    SStringW _Translate(const SStringW& text) const;
    static SStringW _WrapAsSize(const SStringW& value);
    SWindow* _CreateChildElement(pugi::xml_node xmlChild, SWindow*& pLast);

    SWindow* m_pParent = nullptr;
    std::vector<SWindow*> m_children;
    ISwndContainer* m_pContainer = nullptr;

    SStringW m_strText;
    SStringW m_strToolTip;
    BOOL m_bVisible = TRUE;
    BOOL m_bDisabled = FALSE;
    BOOL m_bChecked = FALSE;
    BOOL m_bMsgHandled = FALSE;
    ULONG_PTR m_uData = 0;
    BOOL m_bDestroying = FALSE;

    SwndPosition m_pos;
    bool m_bFloat = false;             // placed by Move, not by the parent's layout
    bool m_bPosCycleReported = false;  // this position's cycle is logged once
    SLayoutSize m_width{-1.f, SLayoutSize::px};
    SLayoutSize m_height{-1.f, SLayoutSize::px};
    bool m_bWrapWidth = false, m_bWrapHeight = false;
    CRect m_rcWindow;
    bool m_bLayoutDirty = true;  // meaningful on the root

    std::map<SStringW, SStringW> m_attrs;
    SEventSet m_evtSet;
};

}  // namespace SOUI
