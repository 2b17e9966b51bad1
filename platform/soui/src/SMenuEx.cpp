/*
 * Builds a menu from an XML resource, runs it as a popup and reports the chosen id. LoadMenu
 * creates a window per accepted item under m_root and records it with its id in m_items, which
 * lookup, deletion and the popup then use. TrackPopupMenu takes the choice from a chooser function
 * if one is set, or else from the drawn popup in drawn mode.
 */
#include "SMenuEx.h"

#include <mutex>
#include <pugixml.hpp>

#include "KesWinDisplay.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SHostWnd.h"
#include "SLayoutSize.h"
#include "SMenuExWnd.h"

namespace SOUI {

namespace {

std::mutex& ChooserLock() {
    // Never deleted, so the lock stays usable while other static objects are being destroyed at
    // exit.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

SMenuEx::Chooser& TheChooser() {
    static auto* chooser = new SMenuEx::Chooser();
    return *chooser;
}

}  // namespace

SMenuEx::SMenuEx() = default;

SMenuEx::~SMenuEx() = default;

void SMenuEx::SetChooserForTesting(Chooser chooser) {
    std::lock_guard<std::mutex> guard(ChooserLock());
    TheChooser() = std::move(chooser);
}

BOOL SMenuEx::LoadMenu(const wchar_t* resId) {
    // The entries point to windows under m_root, so both are replaced together. A failed load
    // leaves an empty menu, not the previous one.
    m_items.clear();
    m_root.reset(new SWindow());
    SApplication* app = SApplication::getSingletonPtr();
    pugi::xml_document doc;
    if (app == nullptr || resId == nullptr || !app->LoadXmlDocument(doc, SStringW(resId))) {
        Loglane::ErrorLog("SMenuEx::LoadMenu: no menu");
        return FALSE;
    }
    pugi::xml_node menu = doc.child("menu");
    m_itemHeight = S_CA2W(menu.attribute("itemHeight").value());
    m_width = S_CA2W(menu.attribute("width").value());
    for (pugi::xml_node item = menu.child("item"); item; item = item.next_sibling("item")) {
        int id = item.attribute("id").as_int(0);
        // 0 stands for "nothing chosen" and is also what a missing id reads as, so such items are
        // skipped. Of items with the same id, the first wins.
        if (id == 0 || GetMenuItem(id) != nullptr) {
            continue;
        }
        SWindow* window = new SWindow();
        m_root->InsertChild(window);
        window->CreateChildren(item);
        m_items.emplace_back(id, window);
    }
    return m_items.empty() ? FALSE : TRUE;
}

SWindow* SMenuEx::GetMenuItem(int id) {
    for (const auto& item : m_items) {
        if (item.first == id) {
            return item.second;
        }
    }
    return nullptr;
}

BOOL SMenuEx::DeleteMenu(int id) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->first == id) {
            SWindow* window = it->second;
            // The entry goes before its window is destroyed, so m_items never holds a dangling
            // pointer.
            m_items.erase(it);
            m_root->DestroyChild(window);
            return TRUE;
        }
    }
    return FALSE;
}

std::vector<int> SMenuEx::GetItemIds() const {
    std::vector<int> ids;
    for (const auto& item : m_items) {
        ids.push_back(item.first);
    }
    return ids;
}

int SMenuEx::TrackPopupMenu(int x, int y, HWND owner) {
    Chooser chooser;
    {
        std::lock_guard<std::mutex> guard(ChooserLock());
        // Copied so that the call below runs without the lock; a chooser that calls
        // SetChooserForTesting would otherwise deadlock.
        chooser = TheChooser();
    }
    int id = 0;
    if (chooser) {
        id = chooser(*this, x, y);
    } else if (KesIsDrawnMode()) {
        id = _TrackDrawn(x, y, owner);
    } else {
        Loglane::InfoLog("SMenuEx::TrackPopupMenu: opened at %d,%d, nothing chosen", x, y);
        return 0;
    }
    // A chooser can return any number, so only ids found in the menu are reported.
    if (id == 0 || GetMenuItem(id) == nullptr) {
        return 0;
    }
    // Posted, not sent, so this call does not wait for the owner to handle the command.
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return id;
}

int SMenuEx::_TrackDrawn(int x, int y, HWND owner) {
    SHostWnd* host = SHostWnd::FromHwnd(owner);
    const int scale = host != nullptr ? host->GetScale() : 100;
    // "20dp" at scale 150 gives 30. Text that is empty, unreadable or not above zero pixels gives
    // the fallback, which is in pixels and is not scaled.
    auto pixels = [scale](const SStringW& text, int fallback) {
        SLayoutSize size;
        return !text.empty() && size.parseString(text) && size.toPixelSize(scale) > 0
                   ? size.toPixelSize(scale)
                   : fallback;
    };
    SMenuExWnd popup(m_root.get(), m_items, pixels(m_itemHeight, 26), pixels(m_width, 140));
    return popup.Track(x, y, owner);
}

}  // namespace SOUI
