/*
 * Keeps the tree of controls inside a host window: a parent owns its children, builds them from
 * layout XML, places them and destroys them. Layout is lazy: a change marks the root dirty, and
 * the next reading of a rectangle lays out the whole tree from there. An event goes to the
 * window's own handlers, then up through its ancestors and at last to the container. Scale,
 * capture, native window and translation context come from the nearest container up the tree, so a
 * window that is not yet inserted works with defaults.
 */
#include "SWindow.h"

#include <algorithm>
#include <iterator>

#include "Loglane.h"
#include "SApplication.h"
#include "SRichEdit.h"
#include "SWindowPainter.h"
#include "SWindowTimers.h"

namespace SOUI {

namespace {

// One focus for all trees, not owned. _SendDestroy and the destructor clear it, or it would point
// to a deleted window.
SWindow* g_pFocus = nullptr;

// Children are made and destroyed only on the thread of their host's native
// window (the user-interface thread); from another thread the call fails
// with a log line. A tree without a native host has no thread of its own.
bool OnHostThread(const SWindow* window, const char* what) {
    HWND host = window->GetHostHwnd();
    if (host == nullptr || !::IsWindow(host)) {
        return true;
    }
    DWORD owner = ::GetWindowThreadProcessId(host, nullptr);
    // Owner 0 means that the native window went away after the test above; the call is then
    // allowed as for a tree without a host.
    if (owner == 0 || owner == ::GetCurrentThreadId()) {
        return true;
    }
    Loglane::ErrorLog("SWindow::%s: called on thread %u, not on the host window's thread %u", what,
                      static_cast<unsigned>(::GetCurrentThreadId()), static_cast<unsigned>(owner));
    return false;
}

// Only "0" and "false" in any case are false; every other value, even an empty one, switches the
// attribute on.
bool IsFalseText(const SStringW& v) {
    return v == L"0" || SStringW(v).CompareNoCase(L"false") == 0;
}

}  // namespace

SWindow::SWindow() {
    m_evtSet.addEvent(EVT_CMD, EventCmd::GetClassName());
    m_evtSet.addEvent(EVT_MOUSE_HOVER, EventSwndMouseHover::GetClassName());
    m_evtSet.addEvent(EVT_MOUSE_LEAVE, EventSwndMouseLeave::GetClassName());
    m_evtSet.addEvent(EVT_VISIBLECHANGED, EventSwndVisibleChanged::GetClassName());
    m_evtSet.addEvent(EVT_SIZE, EventSwndSize::GetClassName());
    m_evtSet.addEvent(EVT_SWND_CLICK, EventSwndClick::GetClassName());
}

SWindow::~SWindow() {
    SWindowTimers::KillAll(this);
    if (g_pFocus == this) {
        g_pFocus = nullptr;
    }
    for (SWindow* child : m_children) {
        // The child hears of its end while it is still whole, then loses its parent pointer so
        // that its destructor cannot climb into this half-destroyed window. Children already told
        // by DestroyChild are not told twice, thanks to m_bDestroying.
        child->_SendDestroy();
        child->m_pParent = nullptr;
        delete child;
    }
    m_children.clear();
}

// ---- tree

SWindow* SWindow::GetRoot() {
    SWindow* p = this;
    while (p->m_pParent) {
        p = p->m_pParent;
    }
    return p;
}

SWindow* SWindow::GetChild(int index) const {
    if (index < 0 || index >= GetChildrenCount()) {
        return nullptr;
    }
    return m_children[static_cast<size_t>(index)];
}

SWindow* SWindow::GetPrevSibling() const {
    if (!m_pParent) {
        return nullptr;
    }
    const auto& sib = m_pParent->m_children;
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it == sib.end() || it == sib.begin()) {
        return nullptr;
    }
    return *(it - 1);
}

// Takes ownership. A window that still has a parent is ignored, so call RemoveChild there first.
void SWindow::InsertChild(SWindow* pNewChild, SWindow* pInsertAfter) {
    if (!pNewChild || pNewChild == this || pNewChild->m_pParent) {
        return;
    }
    // ICWND_LAST and ICWND_FIRST are markers that are only compared, not followed.
    if (pInsertAfter == ICWND_LAST) {
        m_children.push_back(pNewChild);
    } else if (pInsertAfter == ICWND_FIRST) {
        m_children.insert(m_children.begin(), pNewChild);
    } else {
        auto it = std::find(m_children.begin(), m_children.end(), pInsertAfter);
        // If pInsertAfter is no child of this window, the new one goes to the end.
        m_children.insert(it == m_children.end() ? it : it + 1, pNewChild);
    }
    pNewChild->m_pParent = this;
    RequestRelayout();
}

// Hands the child back alive: the caller now owns it and must insert it elsewhere or delete it.
BOOL SWindow::RemoveChild(SWindow* pChild) {
    auto it = std::find(m_children.begin(), m_children.end(), pChild);
    if (it == m_children.end()) {
        return FALSE;
    }
    m_children.erase(it);
    pChild->m_pParent = nullptr;
    // Detached, the child is the root of its own tree, and the dirty flag is read only at a root.
    pChild->m_bLayoutDirty = true;
    RequestRelayout();
    return TRUE;
}

BOOL SWindow::DestroyChild(SWindow* pChild) {
    if (!pChild || pChild->m_pParent != this) {
        return FALSE;
    }
    if (!OnHostThread(this, "DestroyChild")) {
        return FALSE;
    }
    // The order matters: WM_DESTROY reaches the subtree while it can still find its parent and
    // host, then the child is unlinked, and only then deleted.
    pChild->_SendDestroy();
    RemoveChild(pChild);
    delete pChild;
    return TRUE;
}

void SWindow::DestroyAllChildren() {
    // Tested before the loop, because DestroyChild would refuse each child on a wrong thread and
    // the list would not get empty.
    if (!OnHostThread(this, "DestroyAllChildren")) {
        return;
    }
    while (!m_children.empty()) {
        DestroyChild(m_children.back());
    }
}

BOOL SWindow::DestroyWindow() {
    // A root has no parent to delete it, so it answers FALSE.
    return m_pParent ? m_pParent->DestroyChild(this) : FALSE;
}

void SWindow::_SendDestroy() {
    if (m_bDestroying) {
        return;
    }
    // Set before the message goes out, so a handler that leads back here does not start it again.
    // The parent is told before its children.
    m_bDestroying = TRUE;
    SSendMessage(WM_DESTROY);
    for (SWindow* child : m_children) {
        child->_SendDestroy();
    }
    if (g_pFocus == this) {
        g_pFocus = nullptr;
    }
}

// Builds children from layout text, which may hold several elements side by side. Null or empty
// text, malformed XML and a wrong thread give nullptr.
SWindow* SWindow::CreateChildren(const wchar_t* pszXml) {
    if (!pszXml || !*pszXml) {
        return nullptr;
    }
    if (!OnHostThread(this, "CreateChildren")) {
        return nullptr;
    }
    pugi::xml_document doc;
    std::string xml = S_CW2A(pszXml);
    pugi::xml_parse_result res = doc.load_buffer(
        xml.data(), xml.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!res) {
        Loglane::ErrorLog("SWindow::CreateChildren: malformed layout text (%s at %d)", res.description(),
                          static_cast<int>(res.offset));
        return nullptr;
    }
    // The document itself is passed, so its top elements become the new children.
    SWindow* first = CreateChildren(doc);
    // Real windows among the new children take their places at once.
    _EnsureLayout();
    return first;
}

// Builds one child for each element and skips text and comments. An element that fails does not
// stop its siblings; the result is the first window that was created, or nullptr.
SWindow* SWindow::CreateChildren(pugi::xml_node xmlNode) {
    if (!OnHostThread(this, "CreateChildren")) {
        return nullptr;
    }
    SWindow* pFirst = nullptr;
    SWindow* pLast = nullptr;
    for (pugi::xml_node child = xmlNode.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        SWindow* created = _CreateChildElement(child, pLast);
        if (!pFirst) {
            pFirst = created;
        }
    }
    return pFirst;
}

// Turns one element into a window and then its subtree. Returns nullptr after logging when the
// class is unknown, the include cannot be loaded or the window refuses WM_CREATE.
SWindow* SWindow::_CreateChildElement(pugi::xml_node xmlChild, SWindow*& pLast) {
    SApplication* app = SApplication::getSingletonPtr();
    SStringW tag = S_CA2W(xmlChild.name());
    if (tag == L"include") {
        SStringW src = S_CA2W(xmlChild.attribute("src").value());
        pugi::xml_document inc;
        if (!app || !app->LoadXmlDocument(inc, src)) {
            Loglane::ErrorLog("SWindow::CreateChildren: include of \"%s\" failed", S_CW2A(src).c_str());
            return nullptr;
        }
        // The root element of the included file is only a wrapper: its children are added to this
        // window directly.
        SWindow* first = CreateChildren(inc.document_element());
        if (first) {
            pLast = first;
        }
        return first;
    }
    SWindow* pChild = app ? app->CreateWindowByName(tag.c_str()) : nullptr;
    if (!pChild) {
        Loglane::ErrorLog("SWindow::CreateChildren: unknown window class \"%s\"", xmlChild.name());
        return nullptr;
    }
    // Inserted before its attributes are read, because translating a text needs the container that
    // is found through the parents.
    InsertChild(pChild);
    pChild->InitFromXml(xmlChild);
    if (pChild->SSendMessage(WM_CREATE) != 0) {
        Loglane::ErrorLog("SWindow::CreateChildren: \"%s\" refused its creation", xmlChild.name());
        // A refused window is destroyed before any element below it is built.
        DestroyChild(pChild);
        return nullptr;
    }
    pChild->CreateChildren(xmlChild);
    // Called last, when the window's whole subtree exists.
    pChild->OnInitFinished(xmlChild);
    pLast = pChild;
    return pChild;
}

// Looks at the direct children first and then searches each child's subtree in order, so a direct
// child wins over a deeper one of the same name. nDeep 1 means direct children only, 2 adds their
// children, 0 finds nothing, and a negative value has no limit.
SWindow* SWindow::FindChildByName(const wchar_t* name, int nDeep) {
    if (!name || !*name || nDeep == 0) {
        return nullptr;
    }
    for (SWindow* child : m_children) {
        if (child->m_strName == name) {
            return child;
        }
    }
    for (SWindow* child : m_children) {
        if (SWindow* found = child->FindChildByName(name, nDeep < 0 ? -1 : nDeep - 1)) {
            return found;
        }
    }
    return nullptr;
}

// Same order and depth rule as FindChildByName. Id 0 is what a window without an id has, so asking
// for 0 finds the first such window.
SWindow* SWindow::FindChildByID(int id, int nDeep) {
    if (nDeep == 0) {
        return nullptr;
    }
    for (SWindow* child : m_children) {
        if (child->m_nID == id) {
            return child;
        }
    }
    for (SWindow* child : m_children) {
        if (SWindow* found = child->FindChildByID(id, nDeep < 0 ? -1 : nDeep - 1)) {
            return found;
        }
    }
    return nullptr;
}

// ---- state

void SWindow::SetVisible(BOOL bVisible, BOOL /*bUpdate*/) {
    // Brought to TRUE or FALSE, so that the comparison does not take another non-zero value for a
    // change.
    BOOL v = bVisible ? TRUE : FALSE;
    if (v == m_bVisible) {
        return;
    }
    m_bVisible = v;
    Invalidate();
    // The flag is already changed when handlers run, so IsVisible gives them the new state.
    EventSwndVisibleChanged evt(this);
    FireEvent(evt);
    _NotifyShow(v);
}

// WM_SHOWWINDOW to this window and to every descendant whose own flag is
// set: their visibility on screen changed with this one.
void SWindow::_NotifyShow(BOOL bShow) {
    SSendMessage(WM_SHOWWINDOW, bShow, 0);
    // By index, with the size read anew each time: a handler may add or remove children during the
    // loop, which would break an iterator.
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i]->m_bVisible) {
            m_children[i]->_NotifyShow(bShow);
        }
    }
}

BOOL SWindow::IsVisible(BOOL bCheckParent) const {
    if (!bCheckParent) {
        return m_bVisible;
    }
    for (const SWindow* p = this; p; p = p->m_pParent) {
        if (!p->m_bVisible) {
            return FALSE;
        }
    }
    return TRUE;
}

void SWindow::EnableWindow(BOOL bEnable, BOOL /*bUpdate*/) {
    BOOL disabled = bEnable ? FALSE : TRUE;
    if (disabled != m_bDisabled) {
        m_bDisabled = disabled;
        Invalidate();
    }
}

BOOL SWindow::IsDisabled(BOOL bCheckParent) const {
    if (!bCheckParent) {
        return m_bDisabled;
    }
    for (const SWindow* p = this; p; p = p->m_pParent) {
        if (p->m_bDisabled) {
            return TRUE;
        }
    }
    return FALSE;
}

void SWindow::SetCheck(BOOL bCheck) {
    BOOL checked = bCheck ? TRUE : FALSE;
    if (checked != m_bChecked) {
        m_bChecked = checked;
        Invalidate();
    }
}

void SWindow::SetWindowText(const wchar_t* text) {
    // A reference to a resource is resolved first, so the translation is looked up by the real
    // text and not by the resource's name.
    _SetTextAsIs(_Translate(SApplication::ResolveText(text ? text : L"")));
}

SStringW SWindow::_Translate(const SStringW& text) const {
    // The installed language, in the context of the window's host (its
    // layout's name unless the layout names another). An edit box's text is
    // the user's data: never translated.
    if (dynamic_cast<const SRichEdit*>(this) != nullptr) {
        return text;
    }
    ISwndContainer* c = GetContainer();
    return SApplication::Translate(text, c ? c->GetTranslatorContext() : SStringW());
}

void SWindow::_SetTextAsIs(const SStringW& text) {
    m_strText = text;
    Invalidate();
}

void SWindow::SetToolTipText(const wchar_t* text) {
    m_strToolTip = _Translate(SApplication::ResolveText(text ? text : L""));
}

void SWindow::Invalidate() {
    // Outside drawn mode there is nothing to repaint. The setters can call this freely, also
    // without a host.
    if (!KesIsDrawnMode()) {
        return;
    }
    if (HWND host = GetHostHwnd()) {
        RECT rc = m_rcWindow;
        ::InvalidateRect(host, &rc, FALSE);
    }
}

ULONG_PTR SWindow::SetUserData(ULONG_PTR uData) {
    ULONG_PTR old = m_uData;
    m_uData = uData;
    return old;
}

void SWindow::SetFocus() {
    // Only moves the pointer; neither the old nor the new focus window is told.
    g_pFocus = this;
}

BOOL SWindow::IsFocused() const {
    return g_pFocus == this;
}

SWindow* SWindow::SetCapture() {
    ISwndContainer* c = GetContainer();
    return c ? c->OnSetSwndCapture(this) : nullptr;
}

BOOL SWindow::ReleaseCapture() {
    ISwndContainer* c = GetContainer();
    return c ? c->OnReleaseSwndCapture(this) : FALSE;
}

BOOL SWindow::HasCapture() const {
    ISwndContainer* c = GetContainer();
    return c != nullptr && c->GetSwndCapture() == this;
}

// ---- attributes

BOOL SWindow::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    // Kept before anything is interpreted, so GetAttribute returns the last text given even when
    // its value turns out to be bad.
    m_attrs[name] = value;
    if (SObject::SetAttribute(name, value, bLoading)) {
        return TRUE;
    }
    if (name == L"pos") {
        SwndPosition pos;
        if (!pos.Parse(value)) {
            Loglane::ErrorLog("SWindow: bad pos \"%s\" on \"%s\"", S_CW2A(value).c_str(),
                              S_CW2A(m_strName).c_str());
            // The attribute is known though its value is bad: the old position stays and the
            // caller hears TRUE.
            return TRUE;
        }
        m_pos = pos;
        // A new "pos" ends the effect of Move, and a cycle with a neighbour may be logged again
        // for the new position.
        m_bFloat = false;
        m_bPosCycleReported = false;
        RequestRelayout();
        // While loading, siblings that the position refers to may not exist yet, so the layout
        // waits.
        if (!bLoading) {
            _EnsureLayout();
        }
        return TRUE;
    }
    if (name == L"size") {
        size_t comma = value.find(L',');
        SLayoutSize w, h;
        // Both halves must parse, else neither is taken. "100,wrap_content" gives a fixed width of
        // 100 and a height of -1, which sets m_bWrapHeight.
        if (comma != SStringW::npos && w.parseString(_WrapAsSize(value.substr(0, comma))) &&
            h.parseString(_WrapAsSize(value.substr(comma + 1)))) {
            m_width = w;
            m_height = h;
            m_bWrapWidth = w.fSize == -1.f;
            m_bWrapHeight = h.fSize == -1.f;
            RequestRelayout();
        }
        return TRUE;
    }
    if (name == L"width" || name == L"height") {
        SLayoutSize s;
        if (s.parseString(_WrapAsSize(value))) {
            (name == L"width" ? m_width : m_height) = s;
            (name == L"width" ? m_bWrapWidth : m_bWrapHeight) = s.fSize == -1.f;
            RequestRelayout();
        }
        return TRUE;
    }
    if (name == L"visible" || name == L"show") {
        SetVisible(!IsFalseText(value), !bLoading);
        return TRUE;
    }
    if (name == L"enable") {
        EnableWindow(!IsFalseText(value));
        return TRUE;
    }
    if (name == L"checked" || name == L"check") {
        SetCheck(!IsFalseText(value));
        return TRUE;
    }
    if (name == L"text") {
        SetWindowText(value.c_str());
        return TRUE;
    }
    if (name == L"tip") {
        SetToolTipText(value.c_str());
        return TRUE;
    }
    // Two coordinates give only a corner; the missing size then comes from the skin in
    // UpdateChildrenPosition, so a new skin can change the layout.
    if (name == L"skin" && m_pos.Count() == 2) {
        RequestRelayout();  // placed by its corner, it takes its skin's size
        return TRUE;
    }
    if (name == L"data") {
        long long v = 0;
        if (ParseAttrInteger(value, &v)) {
            m_uData = static_cast<ULONG_PTR>(v);
        } else {
            Loglane::ErrorLog("SWindow: bad data \"%s\" on \"%s\"", S_CW2A(value).c_str(),
                              S_CW2A(m_strName).c_str());
        }
        return TRUE;
    }
    // "skin", "class", "colorBkgnd" and the rest only matter to drawing: kept.
    return TRUE;
}

SStringW SWindow::GetAttribute(const SStringW& name) const {
    auto it = m_attrs.find(name);
    return it == m_attrs.end() ? SStringW() : it->second;
}

BOOL SWindow::InitFromXml(pugi::xml_node xmlNode) {
    SObject::InitFromXml(xmlNode);
    // Without a "text" attribute the element's own content is the text, trimmed of the line breaks
    // and indentation of the layout file.
    if (!xmlNode.attribute("text")) {
        SStringW text = S_CA2W(xmlNode.text().get());
        text.Trim();
        if (!text.empty()) {
            SetWindowText(text.c_str());
        }
    }
    // A named control without an explicit id takes the id of the name table.
    if (m_nID == 0 && !m_strName.empty()) {
        if (SApplication* app = SApplication::getSingletonPtr()) {
            m_nID = app->GetNamedID(m_strName.c_str());
        }
    }
    return TRUE;
}

// ---- geometry

void SWindow::_EnsureLayout() {
    // The flag is cleared before the pass. A size handler that reads a rectangle meanwhile does
    // not start the pass anew, and a relayout requested during the pass is kept for the next call.
    SWindow* root = GetRoot();
    if (root->m_bLayoutDirty) {
        root->m_bLayoutDirty = false;
        root->UpdateChildrenPosition();
    }
}

void SWindow::GetWindowRect(CRect* prc) {
    // Reading may run the layout and so fire size events; a caller that walks a list of children
    // should expect that.
    _EnsureLayout();
    if (prc) {
        *prc = m_rcWindow;
    }
}

CRect SWindow::GetWindowRect() {
    CRect rc;
    GetWindowRect(&rc);
    return rc;
}

void SWindow::GetClientRect(CRect* prc) {
    // There is no frame: the client area is the whole window, in the host's coordinates and not
    // counted from 0,0.
    GetWindowRect(prc);
}

CRect SWindow::GetClientRect() {
    return GetWindowRect();
}

void SWindow::Move(const CRect& rc) {
    // A moved window keeps its place: its parent's layout no longer positions
    // it, until a new "pos" is given.
    m_bFloat = true;
    // The window itself is placed at once; the pass after it brings its children along, and the
    // siblings that are measured from it.
    OnRelayout(rc);
    RequestRelayout();
    _EnsureLayout();
}

void SWindow::RequestRelayout() {
    // Only the root carries the flag, so one change lays out the whole tree again and, in drawn
    // mode, repaints the whole host.
    SWindow* root = GetRoot();
    root->m_bLayoutDirty = true;
    if (KesIsDrawnMode()) {
        if (HWND host = GetHostHwnd()) {
            ::InvalidateRect(host, nullptr, FALSE);
        }
    }
}

BOOL SWindow::OnRelayout(const CRect& rcWnd) {
    if (rcWnd == m_rcWindow) {
        return FALSE;
    }
    bool resized = rcWnd.Width() != m_rcWindow.Width() || rcWnd.Height() != m_rcWindow.Height();
    // Called on both sides of the change: first for the area the window leaves, then for the one
    // it takes.
    Invalidate();
    m_rcWindow = rcWnd;
    Invalidate();
    // A pure move fires nothing: from 10,10,60,30 to 20,10,70,30 the size stays 50 by 20.
    if (resized) {
        EventSwndSize evt(this);
        evt.szWnd = CSize(rcWnd.Width(), rcWnd.Height());
        evt.bubbleUp = false;
        FireEvent(evt);
    }
    return TRUE;
}

SStringW SWindow::_WrapAsSize(const SStringW& value) {
    SStringW v(value);
    v.Trim();
    // Sizes are parsed as numbers, so the word becomes -1. That value is exact in a float, which
    // lets the callers compare with -1.f.
    return v == L"wrap_content" ? SStringW(L"-1") : v;
}

CSize SWindow::GetDesiredSize(int nParentWid, int nParentHei) {
    const int scale = GetScale();
    // A direction without a size of its own takes the parent's: with no width in a parent 300 wide
    // the result is 300.
    return CSize(m_width.fSize >= 0 ? m_width.toPixelSize(scale) : nParentWid,
                 m_height.fSize >= 0 ? m_height.toPixelSize(scale) : nParentHei);
}

CSize SWindow::GetDesiredSize(LPCRECT pRcContainer) {
    return pRcContainer ? GetDesiredSize(pRcContainer->right - pRcContainer->left,
                                         pRcContainer->bottom - pRcContainer->top)
                        : GetDesiredSize(0, 0);
}

// Places the children inside this window's rectangle and then goes down into each of them. A
// child's rectangle must stand before its own children are placed, since it is their client area.
void SWindow::UpdateChildrenPosition() {
    const int scale = GetScale();
    const CRect client = m_rcWindow;
    auto place = [&](SWindow* child, const CRect* prev, const CRect* next) {
        // Copies: the sizes worked out here hold for this pass only, and the child's own "width"
        // and "height" stay as the layout gave them.
        SLayoutSize w = child->m_width, h = child->m_height;
        if (child->IsWrapContent()) {
            // Content-sized: the desired size in pixels (at scale 100 a dp is a pixel).
            CSize want = child->GetDesiredSize(&client);
            if (child->m_bWrapWidth) {
                // Marked as pixels, because GetDesiredSize has already applied the scale. The skin
                // sizes below are marked dp and still get scaled.
                w = SLayoutSize(static_cast<float>(want.cx), SLayoutSize::px);
            }
            if (child->m_bWrapHeight) {
                h = SLayoutSize(static_cast<float>(want.cy), SLayoutSize::px);
            }
        } else if (child->m_pos.Count() == 2 && (w.fSize < 0 || h.fSize < 0)) {
            // Placed by its corner alone, a window drawn from a skin's picture
            // (a button moved next to its neighbour) is as large as one state
            // of the picture where the layout gives no size; stretched to the
            // parent's edges it would cover the whole row beside it.
            CSize skin;
            if (SWindowPainter::GetSkinStateSize(child->GetAttribute(L"skin"), &skin)) {
                if (w.fSize < 0) {
                    w = SLayoutSize(static_cast<float>(skin.cx), SLayoutSize::dp);
                }
                if (h.fSize < 0) {
                    h = SLayoutSize(static_cast<float>(skin.cy), SLayoutSize::dp);
                }
            }
        }
        child->OnRelayout(child->m_pos.Evaluate(client, prev, scale, &w, &h, next));
    };
    // Two neighbours measured from each other have no place: whichever is
    // placed first would take the other's rectangle of the last pass, and the
    // pair would drift at every pass. The second is placed from the parent's
    // edge instead (the first then follows from it), and the fault is logged.
    auto prevOf = [](SWindow* child, SWindow* before) -> const CRect* {
        if (before == nullptr) {
            return nullptr;
        }
        // A floating window keeps the rectangle Move gave it, so it cannot be part of a cycle.
        if (!child->m_bFloat && !before->m_bFloat && SwndPosition::FormsCycle(before->m_pos, child->m_pos)) {
            // The pass runs often; the flag keeps the fault to one line until a new "pos" is set.
            if (!child->m_bPosCycleReported) {
                child->m_bPosCycleReported = true;
                Loglane::ErrorLog(
                    "SWindow: the positions of \"%s\" and \"%s\" refer to each other; "
                    "\"%s\" is placed from its parent",
                    S_CW2A(before->m_strName).c_str(), S_CW2A(child->m_strName).c_str(),
                    S_CW2A(child->m_strName).c_str());
            }
            return nullptr;
        }
        return &before->m_rcWindow;
    };
    // In order, but for the children placed from their next sibling: those
    // follow from the last one back, once the siblings after them stand.
    SWindow* before = nullptr;
    for (SWindow* child : m_children) {
        if (!child->m_bFloat && !child->m_pos.RefersToNext()) {
            place(child, prevOf(child, before), nullptr);
            child->UpdateChildrenPosition();
        }
        // Moves on over skipped children too: the previous sibling is the one before in the list,
        // whether or not this pass placed it.
        before = child;
    }
    const CRect* next = nullptr;
    // With children A, B and C, where B is placed from its next sibling, the first pass places A
    // and C. This one starts at C, leaves it in place, and then places B from C's rectangle.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        SWindow* child = *it;
        if (!child->m_bFloat && child->m_pos.RefersToNext()) {
            // In a reverse walk the following iterator is the earlier sibling; for the first child
            // it is rend() and there is none.
            auto earlier = std::next(it);
            place(child, prevOf(child, earlier != m_children.rend() ? *earlier : nullptr), next);
        }
        // Floating children were passed over above. They keep their place, but their own children
        // are laid out here.
        if (child->m_bFloat || child->m_pos.RefersToNext()) {
            child->UpdateChildrenPosition();
        }
        next = &child->m_rcWindow;
    }
}

int SWindow::GetScale() const {
    if (ISwndContainer* c = GetContainer()) {
        return c->GetScale();
    }
    SApplication* app = SApplication::getSingletonPtr();
    // Without a container the application's default counts, and without an application 100, so
    // sizes still work in a tree that stands alone.
    return app ? app->GetDefaultScale() : 100;
}

// ---- host

ISwndContainer* SWindow::GetContainer() const {
    // The search starts at this window itself, so a window with a container of its own uses that
    // one and not its parent's.
    const SWindow* p = this;
    while (p) {
        if (p->m_pContainer) {
            return p->m_pContainer;
        }
        p = p->m_pParent;
    }
    return nullptr;
}

HWND SWindow::GetHostHwnd() const {
    ISwndContainer* c = GetContainer();
    return c ? c->GetHostHwnd() : nullptr;
}

// ---- messages and events

LRESULT SWindow::SSendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL* pbMsgHandled) {
    LRESULT lResult = 0;
    // An unhandled message also gives 0; only pbMsgHandled tells the two apart.
    BOOL handled = ProcessSwndMessage(uMsg, wParam, lParam, lResult);
    if (pbMsgHandled) {
        *pbMsgHandled = handled;
    }
    return lResult;
}

BOOL SWindow::ProcessSwndMessage(UINT uMsg, WPARAM /*wParam*/, LPARAM lParam, LRESULT& lResult) {
    switch (uMsg) {
        case WM_CREATE:
            // A result other than 0 makes _CreateChildElement destroy the window again.
            lResult = OnCreate(reinterpret_cast<LPVOID>(lParam));
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            lResult = 0;
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL SWindow::FireEvent(EventArgs& evt) {
    m_evtSet.FireEvent(evt);
    // A handler on the window itself can end the event here. One with bubbleUp off, such as the
    // size event, goes no further in any case.
    if (evt.handled) {
        return TRUE;
    }
    if (!evt.bubbleUp) {
        return FALSE;
    }
    // Windows that contain others (list rows) see it on the way up; the root's
    // event map is the container's, asked last.
    for (SWindow* p = m_pParent; p && p->m_pParent; p = p->m_pParent) {
        if (p->_HandleEvent(&evt)) {
            return TRUE;
        }
    }
    if (ISwndContainer* c = GetContainer()) {
        return c->OnFireEvent(evt);
    }
    return FALSE;
}

BOOL SWindow::FireCommand() {
    // Ancestors count too, so a button in a disabled panel sends no command. TRUE means that
    // someone handled it.
    if (!IsVisible(TRUE) || IsDisabled(TRUE)) {
        return FALSE;
    }
    EventCmd evt(this);
    return FireEvent(evt);
}

}  // namespace SOUI
