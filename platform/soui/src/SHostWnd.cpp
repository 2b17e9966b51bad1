#include "SHostWnd.h"

#include <algorithm>
#include <cstring>

#include "Loglane.h"
#include "SApplication.h"
#include "SCairoRenderTarget.h"
#include "SComboDropWnd.h"
#include "SEvents.h"
#include "SRichEdit.h"
#include "SToolTipWnd.h"
#include "SWindowPainter.h"

namespace SOUI {

SHostWnd::SHostWnd(const wchar_t* pszResName) : m_strXmlLayout(pszResName) {
    m_pContainer = this;
    if (SApplication* app = SApplication::getSingletonPtr()) {
        m_nScale = app->GetDefaultScale();
    }
}

SHostWnd::~SHostWnd() {
    if (IsWindow()) {
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

BOOL SHostWnd::_LoadLayout() {
    if (m_layoutLoaded) {
        return TRUE;
    }
    if (m_strXmlLayout.empty()) {
        return FALSE;
    }
    SApplication* app = SApplication::getSingletonPtr();
    if (app && app->LoadXmlDocument(m_xmlLayout, m_strXmlLayout)) {
        m_layoutLoaded = true;
        return TRUE;
    }
    Loglane::ErrorLog("SHostWnd: layout \"%s\" could not be loaded", S_CW2A(m_strXmlLayout).c_str());
    return FALSE;
}

HWND SHostWnd::Create(HWND hWndParent, DWORD dwStyle, DWORD dwExStyle, int x, int y, int nWidth,
                      int nHeight) {
    if (IsWindow()) {
        return m_hWnd;
    }
    SApplication* app = SApplication::getSingletonPtr();
    if (!app) {
        Loglane::ErrorLog("SHostWnd::Create: no application");
        return nullptr;
    }
    _LoadLayout();
    if (m_layoutLoaded) {
        // The size of the layout when the caller gives none.
        pugi::xml_node soui = m_xmlLayout.child("SOUI");
        SLayoutSize w, h;
        if (nWidth <= 0 && w.parseString(S_CA2W(soui.attribute("width").value()))) {
            nWidth = w.toPixelSize(m_nScale);
        }
        if (nHeight <= 0 && h.parseString(S_CA2W(soui.attribute("height").value()))) {
            nHeight = h.toPixelSize(m_nScale);
        }
    }
    // A host window given no place opens centred on its owner, or on the
    // work area without one, not in the screen's corner over the others.
    const bool defaultPlace = x == CW_USEDEFAULT && !(dwStyle & WS_CHILD);
    if (x == CW_USEDEFAULT) {
        x = 0;
    }
    if (y == CW_USEDEFAULT) {
        y = 0;
    }
    HWND hWnd = ::CreateWindowExW(dwExStyle, app->GetHostClassName().c_str(), L"", dwStyle, x, y,
                                  nWidth < 0 ? 0 : nWidth, nHeight < 0 ? 0 : nHeight, hWndParent, nullptr,
                                  app->GetInstance(), this);
    if (!hWnd) {
        Loglane::ErrorLog("SHostWnd::Create: the window of \"%s\" was not created",
                          S_CW2A(m_strXmlLayout).c_str());
        m_hWnd = nullptr;
    } else if (defaultPlace) {
        CenterWindow(hWndParent != nullptr && ::IsWindowVisible(hWndParent) ? hWndParent : nullptr);
    }
    return hWnd;
}

HWND SHostWnd::Create(HWND hWndParent, int x, int y, int nWidth, int nHeight) {
    return Create(hWndParent, WS_POPUP | WS_CLIPCHILDREN, 0, x, y, nWidth, nHeight);
}

BOOL SHostWnd::DestroyWindow() {
    if (!IsWindow()) {
        return FALSE;
    }
    return ::DestroyWindow(m_hWnd);
}

BOOL SHostWnd::ShowWindow(int nCmdShow) {
    return IsWindow() ? ::ShowWindow(m_hWnd, nCmdShow) : FALSE;
}

BOOL SHostWnd::AnimateHostWindow(DWORD dwTime, DWORD dwFlags) {
    return IsWindow() ? ::AnimateWindow(m_hWnd, dwTime, dwFlags) : FALSE;
}

BOOL SHostWnd::GetWindowRect(LPRECT prc) const {
    return (prc && IsWindow()) ? ::GetWindowRect(m_hWnd, prc) : FALSE;
}

BOOL SHostWnd::GetClientRect(LPRECT prc) const {
    return (prc && IsWindow()) ? ::GetClientRect(m_hWnd, prc) : FALSE;
}

BOOL SHostWnd::SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return IsWindow() ? ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags) : FALSE;
}

void SHostWnd::CenterWindow(HWND hWndCenter) {
    if (!IsWindow()) {
        return;
    }
    RECT rcWnd{};
    ::GetWindowRect(m_hWnd, &rcWnd);
    RECT rcWork{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0)) {
        ::GetWindowRect(::GetDesktopWindow(), &rcWork);
    }
    RECT rcRef = rcWork;
    if (hWndCenter && ::IsWindow(hWndCenter)) {
        ::GetWindowRect(hWndCenter, &rcRef);
    }
    int w = rcWnd.right - rcWnd.left;
    int h = rcWnd.bottom - rcWnd.top;
    int x = rcRef.left + ((rcRef.right - rcRef.left) - w) / 2;
    int y = rcRef.top + ((rcRef.bottom - rcRef.top) - h) / 2;
    // Centred on a small owner near an edge, a window still stays on the
    // work area (its top-left corner first when it is larger).
    x = std::max<int>(rcWork.left, std::min<int>(x, rcWork.right - w));
    y = std::max<int>(rcWork.top, std::min<int>(y, rcWork.bottom - h));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT_PTR SHostWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse) {
    return IsWindow() ? ::SetTimer(m_hWnd, nIDEvent, nElapse, nullptr) : 0;
}

BOOL SHostWnd::KillTimer(UINT_PTR nIDEvent) {
    return IsWindow() ? ::KillTimer(m_hWnd, nIDEvent) : FALSE;
}

BOOL SHostWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT SHostWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

void SHostWnd::SetScale(int nScale) {
    if (nScale <= 0 || nScale == m_nScale) {
        return;
    }
    m_nScale = nScale;
    RequestRelayout();
}

BOOL SHostWnd::OnFireEvent(EventArgs& evt) {
    return _HandleEvent(&evt);
}

SWindow* SHostWnd::OnSetSwndCapture(SWindow* wnd) {
    SWindow* old = GetSwndCapture();
    m_pCapture = wnd;
    if (m_hWnd != nullptr) {
        ::SetCapture(m_hWnd);
    }
    return old;
}

BOOL SHostWnd::OnReleaseSwndCapture(SWindow* wnd) {
    if (wnd == nullptr || m_pCapture != wnd) {
        return FALSE;
    }
    m_pCapture = nullptr;
    // A press still under way keeps the system's capture until its release.
    if (m_hWnd != nullptr && m_pPushed == nullptr && ::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    return TRUE;
}

SWindow* SHostWnd::GetSwndCapture() {
    return _InTree(m_pCapture) ? m_pCapture : nullptr;
}

void SHostWnd::_BuildFromLayout() {
    if (!_LoadLayout()) {
        return;
    }
    pugi::xml_node soui = m_xmlLayout.child("SOUI");
    if (!soui) {
        soui = m_xmlLayout.document_element();
    }
    // The translator's context of the tree's texts, set before they are.
    m_strTrCtx =
        S_CA2W(soui.attribute("trCtx") ? soui.attribute("trCtx").value() : soui.attribute("name").value());
    if (const char* title = soui.attribute("title").value(); *title) {
        ::SetWindowTextW(m_hWnd, SApplication::ResolveText(S_CA2W(title)).c_str());
    }
    // A translucent host is a layered window: where it draws nothing, the
    // windows under it show through.
    if (soui.attribute("translucent").as_int() != 0 && m_hWnd != nullptr) {
        ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    }
    pugi::xml_node root = soui.child("root");
    if (!root) {
        root = soui;
    }
    // The root element's attributes go to the host itself, except its place:
    // the host's root always fills the client area.
    for (pugi::xml_attribute attr = root.first_attribute(); attr; attr = attr.next_attribute()) {
        SStringW name = S_CA2W(attr.name());
        if (name != L"pos" && name != L"size" && name != L"width" && name != L"height") {
            SetAttribute(name, S_CA2W(attr.value()), TRUE);
        }
    }
    CreateChildren(root);
    _EnsureLayout();
}

int SHostWnd::OnCreateHost(LPCREATESTRUCTW lpCreateStruct) {
    CRect rc(0, 0, lpCreateStruct ? lpCreateStruct->cx : 0, lpCreateStruct ? lpCreateStruct->cy : 0);
    SWindow::Move(rc);
    _BuildFromLayout();
    return 0;
}

void SHostWnd::OnDestroyHost() {
    // Children learn of the end first (real windows give their native windows
    // back), while the native window still exists.
    DestroyAllChildren();
}

UINT SHostWnd::TypedTextMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"KesHostTypedText");
    return message;
}

BOOL SHostWnd::ProcessWindowMessage(HWND /*hWnd*/, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD /*dwMsgMapID*/) {
    if (uMsg == TypedTextMessage()) {
        lResult = 0;
        return HandleUserInput(uMsg, wParam, lParam);
    }
    switch (uMsg) {
        case WM_CREATE:
            lResult = OnCreateHost(reinterpret_cast<LPCREATESTRUCTW>(lParam));
            return TRUE;
        case WM_SIZE:
            SWindow::Move(CRect(0, 0, LOWORD(lParam), HIWORD(lParam)));
            lResult = 0;
            return TRUE;
        case WM_DESTROY:
            SToolTipWnd::HostGone(m_hWnd);
            SComboDropWnd::Close(m_hWnd);
            OnDestroyHost();
            lResult = 0;
            return TRUE;
        case WM_PAINT:
            if (wParam != 0) {
                return FALSE;
            }
            _OnDrawnPaint();
            lResult = 0;
            return TRUE;
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_CHAR:
            lResult = 0;
            return HandleUserInput(uMsg, wParam, lParam);
        default:
            return FALSE;
    }
}

void SHostWnd::_OnDrawnPaint() {
    KesPaintSurface surface;
    if (!KesBeginPaintSurface(m_hWnd, &surface)) {
        return;
    }
    {
        SCairoRenderTarget rt(surface.pixels, surface.width, surface.height, surface.stride);
        rt.PushClipRect(surface.dirty);
        if ((::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0) {
            // Layered: what no window covers stays transparent.
            const int left = std::max<int>(0, surface.dirty.left),
                      right = std::min<int>(surface.width, surface.dirty.right);
            const int top = std::max<int>(0, surface.dirty.top),
                      bottom = std::min<int>(surface.height, surface.dirty.bottom);
            for (int y = top; y < bottom && right > left; ++y) {
                memset(surface.pixels + size_t(y) * surface.stride + size_t(left) * 4, 0,
                       size_t(right - left) * 4);
            }
        } else {
            // What no window covers shows the system's window colour.
            rt.FillSolidRect(surface.dirty, 0xFFFFFFFF);
        }
        SWindowPainter::States states;
        states.hover = _InTree(m_pHover) ? m_pHover : nullptr;
        states.pushed = _InTree(m_pPushed) ? m_pPushed : nullptr;
        SWindowPainter::PaintTree(this, &rt, surface.dirty, states);
        rt.PopClip();
    }
    KesEndPaintSurface(m_hWnd);
}

BOOL SHostWnd::_InTree(SWindow* wnd) {
    if (wnd == nullptr) {
        return FALSE;
    }
    // Walks down from the root: a pointer to a window that was destroyed is
    // never followed.
    std::vector<SWindow*> pending{this};
    while (!pending.empty()) {
        SWindow* current = pending.back();
        pending.pop_back();
        if (current == wnd) {
            return TRUE;
        }
        for (int i = 0; i < current->GetChildrenCount(); ++i) {
            pending.push_back(current->GetChild(i));
        }
    }
    return FALSE;
}

SWindow* SHostWnd::_HitTest(SWindow* wnd, CPoint pt) {
    for (int i = wnd->GetChildrenCount() - 1; i >= 0; --i) {
        SWindow* child = wnd->GetChild(i);
        if (child->IsVisible() && child->GetWindowRect().PtInRect(pt)) {
            return _HitTest(child, pt);
        }
    }
    return wnd;
}

void SHostWnd::_SetHover(SWindow* wnd) {
    SWindow* old = _InTree(m_pHover) ? m_pHover : nullptr;
    if (old == wnd) {
        return;
    }
    m_pHover = wnd;
    if (old != nullptr) {
        old->Invalidate();
        EventSwndMouseLeave evt(old);
        old->FireEvent(evt);
    }
    if (wnd != nullptr && _InTree(wnd)) {
        wnd->Invalidate();
        EventSwndMouseHover evt(wnd);
        wnd->FireEvent(evt);
    }
    SToolTipWnd::Hover(m_hWnd, wnd != nullptr && _InTree(wnd) ? wnd : nullptr);
}

namespace {

// The window a click is for: the nearest one, from the window under the
// pointer up, that takes clicks (a picture or player inside a button leaves
// the click to the button).
SWindow* ClickTarget(SWindow* hit, SWindow* root) {
    for (SWindow* w = hit; w != nullptr && w != root; w = w->GetParent()) {
        if (w->IsClass(L"button") || w->IsClass(L"check") || w->IsClass(L"radio") || w->IsClass(L"link") ||
            sobj_cast<SRichEdit>(w) != nullptr) {
            return w;
        }
    }
    return hit;
}

}  // namespace

BOOL SHostWnd::_OnDrawnInput(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    // The control that holds the capture, else the one under the pointer,
    // gets the mouse message itself (a press after the host's own handling,
    // so that the control may take the capture; the rest before it).
    auto toControl = [&]() {
        SWindow* target = GetSwndCapture();
        if (target == nullptr && SWindow::GetWindowRect().PtInRect(pt)) {
            target = _HitTest(this, pt);
        }
        if (target != nullptr && target != this) {
            target->SSendMessage(uMsg, wParam, lParam);
        }
    };
    if (uMsg == WM_MOUSEMOVE || uMsg == WM_LBUTTONUP) {
        toControl();
    }
    if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) {
        BOOL handled = _OnDrawnPointer(uMsg, wParam, lParam);
        toControl();
        return handled;
    }
    return _OnDrawnPointer(uMsg, wParam, lParam);
}

BOOL SHostWnd::_OnDrawnPointer(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    switch (uMsg) {
        case WM_MOUSEMOVE:
            _SetHover(ClickTarget(_HitTest(this, pt), this));
            return TRUE;
        case WM_MOUSELEAVE:
            _SetHover(nullptr);
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SWindow* target = ClickTarget(_HitTest(this, pt), this);
            _SetHover(target);
            // A press takes the tip away until the pointer moves on, and
            // closes an open drop-down list.
            SToolTipWnd::Hover(m_hWnd, nullptr);
            SComboDropWnd::Close(m_hWnd);
            m_pPushed = target;
            ::SetCapture(m_hWnd);
            if (sobj_cast<SRichEdit>(target) != nullptr && !target->IsDisabled(TRUE)) {
                target->SetFocus();
            }
            target->Invalidate();
            return TRUE;
        }
        case WM_LBUTTONUP: {
            if (::GetCapture() == m_hWnd && GetSwndCapture() == nullptr) {
                ::ReleaseCapture();
            }
            SWindow* pushed = _InTree(m_pPushed) ? m_pPushed : nullptr;
            m_pPushed = nullptr;
            if (pushed == nullptr) {
                return TRUE;
            }
            pushed->Invalidate();
            // A click is a press and a release on the same control, as
            // SUiDriver::Click takes it from here on.
            if (ClickTarget(_HitTest(this, pt), this) == pushed && pushed != this &&
                sobj_cast<SRichEdit>(pushed) == nullptr) {
                if (auto* combo = sobj_cast<SComboBox>(pushed)) {
                    // A combo box's click opens its list.
                    SComboDropWnd::Open(m_hWnd, combo);
                    return TRUE;
                }
                pushed->FireCommand();
            }
            return TRUE;
        }
        case WM_CHAR: {
            SRichEdit* edit = _FocusedEdit();
            if (edit == nullptr) {
                return TRUE;
            }
            const wchar_t ch = static_cast<wchar_t>(wParam);
            if (ch == L'\b') {
                SStringW text = edit->GetWindowText();
                if (!text.empty()) {
                    edit->SetWindowText(text.substr(0, text.size() - 1).c_str());
                }
            } else if (ch >= 0x20 && !(ch >= 0xD800 && ch <= 0xDFFF)) {
                const wchar_t typed[2] = {ch, 0};
                edit->TypeText(typed);
            }
            edit->Invalidate();
            return TRUE;
        }
        default:
            return FALSE;
    }
}

BOOL SHostWnd::HandleUserInput(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Shown or headless, the pointer and keys take one road: a click of the
    // X server and one of SUiActions both arrive here.
    if (uMsg == TypedTextMessage()) {
        if (SRichEdit* edit = _FocusedEdit()) {
            edit->TypeText(reinterpret_cast<const wchar_t*>(wParam));
            edit->Invalidate();
        }
        return TRUE;
    }
    switch (uMsg) {
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_CHAR:
            return _OnDrawnInput(uMsg, wParam, lParam);
        default:
            return FALSE;
    }
}

SRichEdit* SHostWnd::_FocusedEdit() {
    SRichEdit* edit = nullptr;
    std::vector<SWindow*> pending{this};
    while (!pending.empty() && edit == nullptr) {
        SWindow* current = pending.back();
        pending.pop_back();
        if (current->IsFocused()) {
            edit = sobj_cast<SRichEdit>(current);
        }
        for (int i = 0; i < current->GetChildrenCount(); ++i) {
            pending.push_back(current->GetChild(i));
        }
    }
    if (edit == nullptr || edit->IsDisabled(TRUE) || !edit->IsVisible(TRUE)) {
        return nullptr;
    }
    return edit;
}

SWindow* SHostWnd::ClickTargetAt(CPoint pt) {
    if (!SWindow::GetWindowRect().PtInRect(pt)) {
        return nullptr;
    }
    return ClickTarget(_HitTest(this, pt), this);
}

SHostWnd* SHostWnd::FromHwnd(HWND hWnd) {
    if (!hWnd || !::IsWindow(hWnd)) {
        return nullptr;
    }
    return reinterpret_cast<SHostWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
}

LRESULT CALLBACK SHostWnd::_WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    SHostWnd* pThis = nullptr;
    if (uMsg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
        pThis = cs ? static_cast<SHostWnd*>(cs->lpCreateParams) : nullptr;
        if (pThis) {
            pThis->m_hWnd = hWnd;
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
        }
    } else {
        pThis = reinterpret_cast<SHostWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    }
    if (!pThis) {
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    LRESULT lResult = 0;
    BOOL handled = pThis->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0);
    if (!handled) {
        handled = pThis->SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0);
    }
    if (!handled) {
        lResult = ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    if (uMsg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        pThis->m_hWnd = nullptr;
        pThis->OnFinalMessage(hWnd);
    }
    return lResult;
}

}  // namespace SOUI
