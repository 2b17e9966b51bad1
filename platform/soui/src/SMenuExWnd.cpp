/*
 * Runs a pop-up menu as a modal loop: Track creates the window, borrows the item windows from
 * their root and pumps messages, with this object as a filter, until a choice, a cancel or
 * WM_QUIT. ProcessWindowMessage and PreTranslateMessage both finish through _End, which records
 * the id and stops the loop. The rows are handed back before the window is destroyed. m_lent tells
 * whether the rows are here; the saved attributes run parallel to m_items by index.
 */
#include "SMenuExWnd.h"

#include <string>

#include "IMsgLoopFactory.h"
#include "Loglane.h"
#include "SApplication.h"

namespace SOUI {

namespace {

// The row under the pointer.
const wchar_t kHoverColor[] = L"#CCE4F7FF";

}  // namespace

// Three items of 24 pixels give a height of 3 * 24 + 2 = 74, the 2 being the margin above and
// below. Track works out the same sum for the window, so change both together.
SMenuExWnd::SMenuExWnd(SWindow* itemsRoot, const Items& items, int itemHeight, int width)
    : SHostWnd(nullptr), m_itemsRoot(itemsRoot), m_items(items), m_itemHeight(itemHeight), m_width(width) {
    // A plain white panel with a thin border; the rows are the items.
    std::string layout =
        "<SOUI width=\"" + std::to_string(m_width) + "\" height=\"" +
        std::to_string(m_itemHeight * static_cast<int>(m_items.size()) + 2) +
        "\"><root colorBkgnd=\"#FFFFFFFF\" colorBorder=\"#A0A0A0FF\" margin=\"1,1,1,1\"/></SOUI>";
    m_layoutLoaded = m_xmlLayout.load_string(layout.c_str());
}

// The rows leave first, so that they are no longer children of the window when it is destroyed.
SMenuExWnd::~SMenuExWnd() {
    _ReturnItems();
    if (IsWindow()) {
        DestroyWindow();
    }
}

// The first row starts at 1 to clear the border; with a height of 24 the tops are 1, 25 and 49,
// and the second row gets "1px,25px,-1px,@24px". Each old value is saved before it is overwritten.
void SMenuExWnd::_LendItems() {
    m_savedPos.clear();
    m_savedBkgnd.clear();
    int top = 1;
    for (const auto& item : m_items) {
        SWindow* row = item.second;
        m_savedPos.push_back(row->GetAttribute(L"pos"));
        m_savedBkgnd.push_back(row->GetAttribute(L"colorBkgnd"));
        m_itemsRoot->RemoveChild(row);
        // Pixel places: the rows are laid out at the size the menu asked.
        std::wstring pos =
            L"1px," + std::to_wstring(top) + L"px,-1px,@" + std::to_wstring(m_itemHeight) + L"px";
        row->SetAttribute(L"pos", pos.c_str(), FALSE);
        InsertChild(row);
        top += m_itemHeight;
    }
    // Set last: _ReturnItems indexes the saved vectors for every item, so they must be complete by
    // then.
    m_lent = true;
}

// Track, OnDestroyHost and the destructor all call this; the first call does the work and the
// others find m_lent false.
void SMenuExWnd::_ReturnItems() {
    if (!m_lent) {
        return;
    }
    m_lent = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        SWindow* row = m_items[i].second;
        RemoveChild(row);
        row->SetAttribute(L"pos", m_savedPos[i].c_str(), FALSE);
        // This also removes the highlight from a row that was still under the pointer.
        row->SetAttribute(L"colorBkgnd", m_savedBkgnd[i].c_str(), FALSE);
        m_itemsRoot->InsertChild(row);
    }
}

// 0 means no choice as well as a failure to open, so an item whose id is 0 can't be told from
// either.
int SMenuExWnd::Track(int x, int y, HWND owner) {
    SApplication* app = SApplication::getSingletonPtr();
    if (app == nullptr || !m_layoutLoaded || m_items.empty()) {
        return 0;
    }
    const int height = m_itemHeight * static_cast<int>(m_items.size()) + 2;
    if (Create(owner, WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, x, y, m_width, height) == nullptr) {
        Loglane::ErrorLog("SMenuEx: the pop-up window was not created");
        return 0;
    }
    // Only after Create has succeeded: a failed creation leaves the items untouched in their root.
    _LendItems();
    // The menu is shown without being activated, so key presses may go to another window;
    // PreTranslateMessage catches Escape for that case.
    ShowWindow(SW_SHOWNOACTIVATE);
    IMsgLoopFactory* factory = app->GetMsgLoopFactory();
    SMessageLoop* loop = factory != nullptr ? factory->CreateMsgLoop() : new SMessageLoop();
    m_loop = loop;
    // _End ignores calls once m_ended is set, so a true left from an earlier run would keep a
    // choice from stopping this loop.
    m_ended = false;
    m_chosen = 0;
    loop->AddMessageFilter(this);
    const int exitCode = loop->Run();
    loop->RemoveMessageFilter(this);
    // Cleared before the loop is freed: DestroyWindow below can reach _End through OnDestroyHost,
    // which would otherwise call Quit on a dead loop.
    m_loop = nullptr;
    if (factory != nullptr) {
        factory->DestroyMsgLoop(loop);
    } else {
        delete loop;
    }
    if (!m_ended) {
        // The loop ended on WM_QUIT: no choice, and the loop outside must
        // see the quit too.
        m_chosen = 0;
        PostQuitMessage(exitCode);
    }
    ShowWindow(SW_HIDE);
    _ReturnItems();
    DestroyWindow();
    return m_chosen;
}

// _End(0) stops Track's loop when the window goes away under it. After a choice it does nothing,
// so the chosen id survives Track's own DestroyWindow.
void SMenuExWnd::OnDestroyHost() {
    _ReturnItems();
    _End(0);
    SHostWnd::OnDestroyHost();
}

// The first call decides the result; later ones change nothing.
void SMenuExWnd::_End(int id) {
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_chosen = id;
    if (m_loop != nullptr) {
        m_loop->Quit();
    }
}

// Gives an index into m_items, not an item id, and -1 on the border or over a hidden row.
int SMenuExWnd::_RowAt(CPoint pt) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        SWindow* row = m_items[i].second;
        if (row->IsVisible() && row->GetWindowRect().PtInRect(pt)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Reads m_savedBkgnd, so call it only while m_lent is true; -1 clears the highlight.
void SMenuExWnd::_SetHoverRow(int row) {
    if (row == m_hoverRow) {
        return;
    }
    if (m_hoverRow >= 0) {
        SWindow* old = m_items[m_hoverRow].second;
        old->SetAttribute(L"colorBkgnd", m_savedBkgnd[m_hoverRow].c_str(), FALSE);
        old->Invalidate();
    }
    m_hoverRow = row;
    if (row >= 0) {
        SWindow* now = m_items[row].second;
        now->SetAttribute(L"colorBkgnd", kHoverColor, FALSE);
        now->Invalidate();
    }
}

BOOL SMenuExWnd::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID) {
    // Coordinates are signed 16-bit values: 0xFFFF has to become -1, not 65535, for a point just
    // left of or above the window.
    const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    switch (uMsg) {
        case WM_MOUSEMOVE:
            if (m_lent) {
                _SetHoverRow(_RowAt(pt));
            }
            lResult = 0;
            return TRUE;
        case WM_MOUSELEAVE:
            if (m_lent) {
                _SetHoverRow(-1);
            }
            lResult = 0;
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            lResult = 0;
            return TRUE;
        // The choice is made on release, not on press. A release outside the rows leaves the menu
        // open.
        case WM_LBUTTONUP: {
            const int row = m_lent ? _RowAt(pt) : -1;
            if (row >= 0) {
                _End(m_items[row].first);
            }
            lResult = 0;
            return TRUE;
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                _End(0);
            }
            lResult = 0;
            return TRUE;
        default:
            break;
    }
    return SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL SMenuExWnd::PreTranslateMessage(MSG* pMsg) {
    switch (pMsg->message) {
        case WM_KEYDOWN:
            // Escape closes the menu wherever the keyboard is.
            if (pMsg->wParam == VK_ESCAPE) {
                _End(0);
                return TRUE;
            }
            return FALSE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            // A press on another window closes the menu and is taken by it.
            if (pMsg->hwnd != m_hWnd) {
                _End(0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace SOUI
