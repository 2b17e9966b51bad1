// Input given to a browser as synthetic engine events, windowless painting,
// the keys that the page did not take, focus, context menus and the
// inspector.
#include <gdk/gdkkeysyms.h>

#include <cstring>
#include <vector>

#include "../engine/CEngine.h"
#include "CBrowserImpl.h"
#include "Loglane.h"

namespace KesCef {

namespace {

// Pairs one Windows key code with one GDK key value. The table is searched in both directions, so
// the order of its rows decides the answer wherever a key value appears twice.
struct KeyPair {
    int vk;
    guint keyval;
};
// Windows key codes and the engine's key values, both ways.
const KeyPair kKeys[] = {
    {0x08, GDK_KEY_BackSpace}, {0x09, GDK_KEY_Tab},         {0x0C, GDK_KEY_Clear},
    {0x0D, GDK_KEY_Return},    {0x10, GDK_KEY_Shift_L},     {0x11, GDK_KEY_Control_L},
    {0x12, GDK_KEY_Alt_L},     {0x13, GDK_KEY_Pause},       {0x14, GDK_KEY_Caps_Lock},
    {0x1B, GDK_KEY_Escape},    {0x20, GDK_KEY_space},       {0x21, GDK_KEY_Page_Up},
    {0x22, GDK_KEY_Page_Down}, {0x23, GDK_KEY_End},         {0x24, GDK_KEY_Home},
    {0x25, GDK_KEY_Left},      {0x26, GDK_KEY_Up},          {0x27, GDK_KEY_Right},
    {0x28, GDK_KEY_Down},      {0x2D, GDK_KEY_Insert},      {0x2E, GDK_KEY_Delete},
    {0x5B, GDK_KEY_Super_L},   {0x5C, GDK_KEY_Super_R},     {0x6A, GDK_KEY_KP_Multiply},
    {0x6B, GDK_KEY_KP_Add},    {0x6D, GDK_KEY_KP_Subtract}, {0x6E, GDK_KEY_KP_Decimal},
    {0x6F, GDK_KEY_KP_Divide}, {0x90, GDK_KEY_Num_Lock},    {0xA0, GDK_KEY_Shift_L},
    {0xA1, GDK_KEY_Shift_R},   {0xA2, GDK_KEY_Control_L},   {0xA3, GDK_KEY_Control_R},
    {0xA4, GDK_KEY_Alt_L},     {0xA5, GDK_KEY_Alt_R},
};

// Turns a Windows key code into a GDK key value. Ranges that run in step are computed by offset
// and the rest come from the table. Examples: 0x41 gives 'a', or 'A' with shift; 0x65 gives
// GDK_KEY_KP_5; 0x74 gives GDK_KEY_F5.
guint KeyvalOf(int vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<guint>(shift ? vk : vk + ('a' - 'A'));
    if (vk >= '0' && vk <= '9')
        return static_cast<guint>(vk);
    if (vk >= 0x60 && vk <= 0x69)
        return GDK_KEY_KP_0 + static_cast<guint>(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return GDK_KEY_F1 + static_cast<guint>(vk - 0x70);
    // Reached only by codes outside the ranges above, so the table needs no rows for letters,
    // digits, keypad digits or function keys.
    for (const KeyPair& k : kKeys) {
        if (k.vk == vk)
            return k.keyval;
    }
    // Marks a code with no counterpart; SendKeyEvent drops the key when it sees this value.
    return GDK_KEY_VoidSymbol;
}

// The reverse of KeyvalOf, used to report keys to the keyboard handler. It gives 0 for a key value
// it does not know, and the caller still reports the key with that 0.
int VkOf(guint keyval) {
    // Windows has one code per letter whatever its case, so 'a' and 'A' both end as 0x41; the case
    // is carried by the modifiers instead.
    guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= 'A' && upper <= 'Z')
        return static_cast<int>(upper);
    if (keyval >= '0' && keyval <= '9')
        return static_cast<int>(keyval);
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return 0x60 + static_cast<int>(keyval - GDK_KEY_KP_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
        return 0x70 + static_cast<int>(keyval - GDK_KEY_F1);
    // The table holds only the main Return key, so keypad Enter needs its own case to reach the
    // same code, 0x0D.
    if (keyval == GDK_KEY_KP_Enter)
        return 0x0D;
    // The first match wins. GDK_KEY_Shift_L stands at 0x10 and again at 0xA0, so it gives 0x10,
    // while GDK_KEY_Shift_R has a single row and gives 0xA1. Moving the 0xA0 group up would change
    // what handlers receive.
    for (const KeyPair& k : kKeys) {
        // The generic Shift, Control and Alt codes first.
        if (k.keyval == keyval)
            return k.vk;
    }
    return 0;
}

// Translates modifier flags into the state mask of a GDK event. Alt is the Mod1 bit there. Flags
// not tested here are dropped.
guint StateOf(uint32_t modifiers) {
    guint state = 0;
    if (modifiers & EVENTFLAG_SHIFT_DOWN)
        state |= GDK_SHIFT_MASK;
    if (modifiers & EVENTFLAG_CONTROL_DOWN)
        state |= GDK_CONTROL_MASK;
    if (modifiers & EVENTFLAG_ALT_DOWN)
        state |= GDK_MOD1_MASK;
    if (modifiers & EVENTFLAG_CAPS_LOCK_ON)
        state |= GDK_LOCK_MASK;
    if (modifiers & EVENTFLAG_LEFT_MOUSE_BUTTON)
        state |= GDK_BUTTON1_MASK;
    if (modifiers & EVENTFLAG_MIDDLE_MOUSE_BUTTON)
        state |= GDK_BUTTON2_MASK;
    if (modifiers & EVENTFLAG_RIGHT_MOUSE_BUTTON)
        state |= GDK_BUTTON3_MASK;
    return state;
}

// Carries back only the four keyboard flags, since its result describes a key press; mouse button
// bits in the state are left out.
uint32_t ModifiersOf(guint state) {
    uint32_t modifiers = 0;
    if (state & GDK_SHIFT_MASK)
        modifiers |= EVENTFLAG_SHIFT_DOWN;
    if (state & GDK_CONTROL_MASK)
        modifiers |= EVENTFLAG_CONTROL_DOWN;
    if (state & GDK_MOD1_MASK)
        modifiers |= EVENTFLAG_ALT_DOWN;
    if (state & GDK_LOCK_MASK)
        modifiers |= EVENTFLAG_CAPS_LOCK_ON;
    return modifiers;
}

// Folds a missing client and a client without a render handler into one null result, so callers
// need a single test.
CefRefPtr<CefRenderHandler> RenderHandler(CefRefPtr<CefClient> client) {
    return client != nullptr ? client->GetRenderHandler() : nullptr;
}

// What a context menu handler may read about the click. It owns copies of both addresses, so they
// stay valid if a handler keeps a reference after the signal has ended.
class CMenuParams : public CefContextMenuParams {
public:
    CMenuParams(int x, int y, std::string link, std::string page)
        : m_x(x), m_y(y), m_link(std::move(link)), m_page(std::move(page)) {}
    int GetXCoord() override { return m_x; }
    int GetYCoord() override { return m_y; }
    CefString GetLinkUrl() override { return m_link; }
    CefString GetPageUrl() override { return m_page; }

private:
    int m_x, m_y;
    std::string m_link, m_page;
    IMPLEMENT_REFCOUNTING(CMenuParams);
};

// A thin view of the engine's menu, which it borrows and does not own. Being reference counted, it
// can outlive that menu, so every use of the pointer tests for null first.
class CMenuModel : public CefMenuModel {
public:
    explicit CMenuModel(WebKitContextMenu* menu) : m_menu(menu) {}
    bool Clear() override {
        if (m_menu != nullptr)
            webkit_context_menu_remove_all(m_menu);
        return m_menu != nullptr;
    }
    int GetCount() override {
        return m_menu != nullptr ? static_cast<int>(webkit_context_menu_get_n_items(m_menu)) : 0;
    }
    // Must be called before the menu signal returns. From then on Clear gives false and GetCount
    // gives 0 instead of reaching a menu that may be gone.
    void Detach() { m_menu = nullptr; }

private:
    WebKitContextMenu* m_menu;
    IMPLEMENT_REFCOUNTING(CMenuModel);
};

}  // namespace

// Hooks up the signals with a bare pointer to this browser, which takes no reference.
// _DisconnectInput therefore has to run while the browser still exists. The view must already be
// there, and a windowless browser also needs its toplevel.
void CBrowserImpl::_ConnectInput() {
    if (m_windowless) {
        g_signal_connect(m_toplevel, "damage-event", G_CALLBACK(_OnDamage), this);
    }
    // Keys the page leaves unhandled: at the browser's own window, or, when
    // the view sits in its parent's window, after the view's own handling.
    if (m_toplevel != nullptr) {
        g_signal_connect(m_toplevel, "key-press-event", G_CALLBACK(_OnToplevelKey), this);
    } else {
        // An "after" handler for an event signal runs only if no earlier handler claimed the key,
        // which gives the same "not taken by the page" meaning as the toplevel case.
        g_signal_connect_after(m_view, "key-press-event", G_CALLBACK(_OnToplevelKey), this);
    }
    g_signal_connect(m_view, "grab-focus", G_CALLBACK(_OnGrabFocus), this);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(_OnContextMenu), this);
    g_signal_connect(webkit_web_view_get_inspector(m_view), "closed", G_CALLBACK(_OnInspectorClosed), this);
}

void CBrowserImpl::_DisconnectInput() {
    if (m_paintTimer != 0) {
        // The timer holds a bare pointer to this browser and would fire on it later if left in
        // place.
        g_source_remove(m_paintTimer);
        m_paintTimer = 0;
    }
    // Matches on the data pointer, so it removes every handler on the toplevel that was connected
    // with this browser, not just those from _ConnectInput.
    if (m_toplevel != nullptr)
        g_signal_handlers_disconnect_by_data(m_toplevel, this);
    if (m_view != nullptr) {
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(m_view);
        // Disconnected before the inspector is closed, so that closing it does not call back into
        // a browser being taken down.
        g_signal_handlers_disconnect_by_data(inspector, this);
        if (m_devToolsOpen)
            webkit_web_inspector_close(inspector);
        m_devToolsOpen = false;
    }
}

// Asks the client for the view size and applies it to the offscreen window. Without a handler, on
// a refusal or with an empty rectangle, the present size stays. Callers make sure the toplevel
// exists.
void CBrowserImpl::_ApplyViewRect() {
    CefRefPtr<CefRenderHandler> render = RenderHandler(m_client);
    CefRect rect;
    if (render == nullptr || !render->GetViewRect(this, rect) || rect.width <= 0 || rect.height <= 0)
        return;
    // The off-screen window takes the size it is asked for.
    gtk_widget_set_size_request(m_toplevel, rect.width, rect.height);
    gtk_window_resize(GTK_WINDOW(m_toplevel), rect.width, rect.height);
}

void CBrowserImpl::WasResized() {
    if (m_closed || !m_windowless || m_toplevel == nullptr)
        return;
    // The size goes first, as _PaintNow takes its dimensions from the toplevel's allocation when
    // the timer fires.
    _ApplyViewRect();
    _SchedulePaint();
    Nudge();
}

void CBrowserImpl::Invalidate(cef_paint_element_type_t type) {
    if (type == PET_VIEW && m_windowless && !m_closed)
        _SchedulePaint();
}

gboolean CBrowserImpl::_OnDamage(GtkWidget*, GdkEventExpose*, gpointer self) {
    static_cast<CBrowserImpl*>(self)->_SchedulePaint();
    // FALSE lets other handlers of the damage signal run too.
    return FALSE;
}

// Damage, Invalidate and WasResized all meet here. A nonzero m_paintTimer means a paint is already
// waiting, and that paint will cover the new request because it copies the whole surface.
void CBrowserImpl::_SchedulePaint() {
    if (m_paintTimer != 0 || m_closed || m_toplevel == nullptr)
        return;
    // At most one paint per frame interval: later damage joins the next.
    gint64 now = g_get_monotonic_time();
    gint64 dueUs = m_lastPaintUs + static_cast<gint64>(m_frameIntervalMs) * 1000;
    // Rounds up to whole milliseconds so the timer is not set short of the due time. With a last
    // paint at 1,000,000 us and a 33 ms interval, a request at 1,010,500 is due in 22,500 us and
    // waits 23 ms. If the due time has passed, the delay is 0.
    guint delayMs = dueUs > now ? static_cast<guint>((dueUs - now + 999) / 1000) : 0;
    m_paintTimer = g_timeout_add(delayMs, _OnPaintTimer, this);
    Nudge();
}

gboolean CBrowserImpl::_OnPaintTimer(gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    // Cleared before painting, because the source ends with this call. A handler that invalidates
    // from inside OnPaint can then schedule the next frame, and _DisconnectInput will not remove
    // an id that is already spent.
    browser->m_paintTimer = 0;
    // OnPaint runs client code that may drop the last outside reference; this one keeps the
    // browser alive until the paint returns.
    CefRefPtr<CBrowserImpl> keep(browser);
    browser->_PaintNow();
    return G_SOURCE_REMOVE;
}

// Copies the offscreen window into a memory image and hands it to the client. A hidden browser, a
// missing surface or an empty size skips the frame, and nothing here schedules another in its
// place.
void CBrowserImpl::_PaintNow() {
    if (m_closed || m_hidden || m_toplevel == nullptr)
        return;
    CefRefPtr<CefRenderHandler> render = RenderHandler(m_client);
    if (render == nullptr)
        return;
    cairo_surface_t* source = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(m_toplevel));
    if (source == nullptr)
        return;
    int width = gtk_widget_get_allocated_width(m_toplevel);
    int height = gtk_widget_get_allocated_height(m_toplevel);
    if (width <= 0 || height <= 0)
        return;
    // Set only once a frame will really be delivered, so a skipped one does not delay the next.
    m_lastPaintUs = g_get_monotonic_time();
    // ARGB32 in native byte order is BGRA in memory on this machine.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, source, 0, 0);
    // SOURCE replaces the destination pixels, alpha included, instead of blending over them, so
    // transparent parts of the page arrive as they are.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo wants pending drawing finished before the pixel memory is read directly.
    cairo_surface_flush(image);
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    std::vector<unsigned char> packed;
    const void* pixels = data;
    // OnPaint is given no stride, so rows must follow each other without padding. If cairo's rows
    // are wider than width * 4 bytes, they are copied together; otherwise the image memory is
    // passed straight on.
    if (stride != width * 4) {
        packed.resize(static_cast<size_t>(width) * height * 4);
        for (int row = 0; row < height; ++row) {
            memcpy(&packed[static_cast<size_t>(row) * width * 4], data + static_cast<size_t>(row) * stride,
                   static_cast<size_t>(width) * 4);
        }
        pixels = packed.data();
    }
    // The whole view is reported as changed each time, since the damaged area is not recorded.
    CefRenderHandler::RectList dirty{CefRect(0, 0, width, height)};
    render->OnPaint(this, PET_VIEW, dirty, pixels, width, height);
    // The pixels given to OnPaint end here, so they are valid only during that call.
    cairo_surface_destroy(image);
}

// Builds the common part of a synthetic event; the caller fills in the rest, sends it and releases
// it with gdk_event_free, which also drops the window reference. The keyboard flag picks which
// device of the default seat the event claims to come from. Without a seat, no device is set.
GdkEvent* CBrowserImpl::_NewEvent(GdkEventType type, bool keyboard) {
    GdkEvent* event = gdk_event_new(type);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_view));
    // The event owns a reference to its window.
    event->any.window = window != nullptr ? GDK_WINDOW(g_object_ref(window)) : nullptr;
    event->any.send_event = TRUE;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(m_view)));
    GdkDevice* device =
        seat != nullptr ? (keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat)) : nullptr;
    if (device != nullptr) {
        gdk_event_set_device(event, device);
        gdk_event_set_source_device(event, device);
    }
    return event;
}

// Offers a press to the client first, then turns it into a GDK key event for the view. Releases
// skip the client's pre-key step.
void CBrowserImpl::SendKeyEvent(const CefKeyEvent& key) {
    if (m_closed || m_view == nullptr)
        return;
    // The engine types characters from the key presses themselves.
    if (key.type == KEYEVENT_CHAR)
        return;
    bool press = key.type != KEYEVENT_KEYUP;
    if (press && m_client != nullptr) {
        if (CefRefPtr<CefKeyboardHandler> keys = m_client->GetKeyboardHandler()) {
            bool shortcut = false;
            CefRefPtr<CBrowserImpl> keep(this);
            if (keys->OnPreKeyEvent(this, key, nullptr, &shortcut))
                return;
            // The handler may have closed the browser, so the state tested at the top has to be
            // tested again.
            if (m_closed)
                return;
        }
    }
    guint keyval = KeyvalOf(key.windows_key_code, (key.modifiers & EVENTFLAG_SHIFT_DOWN) != 0);
    if (keyval == GDK_KEY_VoidSymbol)
        return;
    GdkEvent* event = _NewEvent(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE, true);
    // A counter rather than a clock, shared by key and mouse events, so each one is stamped later
    // than the one before.
    event->key.time = ++m_eventTime;
    event->key.state = StateOf(key.modifiers);
    event->key.keyval = keyval;
    GdkKeymapKey* entries = nullptr;
    gint count = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(GTK_WIDGET(m_view)));
    // Fills in a physical key that produces this value, taking the first the keymap lists. When
    // there is none, the key code and group stay 0 and the event still goes out. The list is ours
    // to free, and g_free accepts null.
    if (gdk_keymap_get_entries_for_keyval(keymap, keyval, &entries, &count) && count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(entries[0].keycode);
        event->key.group = static_cast<guint8>(entries[0].group);
    }
    g_free(entries);
    gunichar c = gdk_keyval_to_unicode(keyval);
    // Eight zeroed bytes hold the longest sequence g_unichar_to_utf8 writes, six bytes, and still
    // leave a terminator. A key without a character leaves the text empty and the length 0.
    char text[8] = {};
    if (c != 0)
        g_unichar_to_utf8(c, text);
    // Has to be a GLib allocation, because gdk_event_free frees it along with the event.
    event->key.string = g_strdup(text);
    event->key.length = static_cast<gint>(strlen(text));
    // Handling the event can run client code that releases the browser, and Nudge is still to
    // come.
    CefRefPtr<CBrowserImpl> keep(this);
    gtk_widget_event(GTK_WIDGET(m_view), event);
    gdk_event_free(event);
    Nudge();
}

// Reports a leftover key press to the client's keyboard handler. Only key-press-event is
// connected, so the type is fixed, and the handler's answer is not used.
gboolean CBrowserImpl::_OnToplevelKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    // Only keys that the page did not take come back here: the view takes
    // the ones given to it first.
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    if (browser->m_closed || browser->m_client == nullptr)
        return FALSE;
    CefRefPtr<CefKeyboardHandler> keys = browser->m_client->GetKeyboardHandler();
    if (keys == nullptr)
        return FALSE;
    CefKeyEvent key;
    key.type = KEYEVENT_RAWKEYDOWN;
    key.windows_key_code = VkOf(event->keyval);
    key.native_key_code = event->hardware_keycode;
    key.modifiers = ModifiersOf(event->state);
    CefRefPtr<CBrowserImpl> keep(browser);
    keys->OnKeyEvent(browser, key, nullptr);
    // The window goes on with the key either way, so the view sees the end
    // of this key's round.
    return FALSE;
}

// Sends one press or release, or the full sequence of a double click. The release that ends a
// double click is not part of that sequence; it comes with the caller's own mouseUp call.
void CBrowserImpl::SendMouseClickEvent(const CefMouseEvent& mouse, cef_mouse_button_type_t type, bool mouseUp,
                                       int clickCount) {
    if (m_closed || m_view == nullptr)
        return;
    // GDK numbers the buttons 1 left, 2 middle, 3 right; anything other than left or middle counts
    // as right.
    guint button = type == MBT_LEFT ? 1 : (type == MBT_MIDDLE ? 2 : 3);
    // A double click comes as the display gives it: a press, a release, a
    // second press and the double-press notice.
    std::vector<GdkEventType> events;
    if (mouseUp) {
        events = {GDK_BUTTON_RELEASE};
    } else if (clickCount >= 2) {
        events = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS};
    } else {
        events = {GDK_BUTTON_PRESS};
    }
    CefRefPtr<CBrowserImpl> keep(this);
    for (GdkEventType t : events) {
        // Each event can run code that closes the browser, so the rest of a double click is
        // abandoned once that happens.
        if (m_closed)
            break;
        GdkEvent* event = _NewEvent(t, false);
        event->button.time = ++m_eventTime;
        event->button.x = mouse.x;
        event->button.y = mouse.y;
        event->button.button = button;
        event->button.state = StateOf(mouse.modifiers);
        gtk_widget_event(GTK_WIDGET(m_view), event);
        gdk_event_free(event);
    }
    Nudge();
}

// Leaving the view is a different GDK event from moving within it, with its own fields, hence the
// two branches. Held buttons travel in the state mask, which is how a motion is seen as a drag.
void CBrowserImpl::SendMouseMoveEvent(const CefMouseEvent& mouse, bool mouseLeave) {
    if (m_closed || m_view == nullptr)
        return;
    GdkEvent* event;
    if (mouseLeave) {
        event = _NewEvent(GDK_LEAVE_NOTIFY, false);
        event->crossing.time = ++m_eventTime;
        event->crossing.x = mouse.x;
        event->crossing.y = mouse.y;
        event->crossing.mode = GDK_CROSSING_NORMAL;
        event->crossing.detail = GDK_NOTIFY_ANCESTOR;
        event->crossing.state = StateOf(mouse.modifiers);
    } else {
        event = _NewEvent(GDK_MOTION_NOTIFY, false);
        event->motion.time = ++m_eventTime;
        event->motion.x = mouse.x;
        event->motion.y = mouse.y;
        event->motion.state = StateOf(mouse.modifiers);
    }
    CefRefPtr<CBrowserImpl> keep(this);
    gtk_widget_event(GTK_WIDGET(m_view), event);
    gdk_event_free(event);
    Nudge();
}

void CBrowserImpl::SendMouseWheelEvent(const CefMouseEvent& mouse, int deltaX, int deltaY) {
    if (m_closed || m_view == nullptr || (deltaX == 0 && deltaY == 0))
        return;
    GdkEvent* event = _NewEvent(GDK_SCROLL, false);
    event->scroll.time = ++m_eventTime;
    event->scroll.x = mouse.x;
    event->scroll.y = mouse.y;
    event->scroll.state = StateOf(mouse.modifiers);
    // One notch is 120 and turns the page back (up or left) when positive.
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    // GDK counts scrolling down or right as positive, hence the minus sign. A deltaY of 120
    // becomes -1.0 and -240 becomes 2.0; dividing by 120.0 keeps part notches, so 60 becomes -0.5.
    event->scroll.delta_x = -deltaX / 120.0;
    event->scroll.delta_y = -deltaY / 120.0;
    CefRefPtr<CBrowserImpl> keep(this);
    gtk_widget_event(GTK_WIDGET(m_view), event);
    gdk_event_free(event);
    Nudge();
}

void CBrowserImpl::SendFocusEvent(bool setFocus) {
    if (m_closed || m_view == nullptr)
        return;
    GdkEvent* event = _NewEvent(GDK_FOCUS_CHANGE, true);
    event->focus_change.in = setFocus ? TRUE : FALSE;
    CefRefPtr<CBrowserImpl> keep(this);
    // Used in place of gtk_widget_event because it also updates the widget's own has-focus state
    // along with delivering the event.
    gtk_widget_send_focus_change(GTK_WIDGET(m_view), event);
    gdk_event_free(event);
    Nudge();
}

// Tells the client that the view is taking focus. It is a notice only: the client's answer is not
// used and the source is always given as the system.
void CBrowserImpl::_OnGrabFocus(GtkWidget*, gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    if (browser->m_closed || browser->m_client == nullptr)
        return;
    if (CefRefPtr<CefFocusHandler> focus = browser->m_client->GetFocusHandler()) {
        CefRefPtr<CBrowserImpl> keep(browser);
        focus->OnSetFocus(browser, FOCUS_SOURCE_SYSTEM);
    }
}

// Shows the client the menu the engine was about to open. The position stays 0, 0 when there is no
// event to take it from, and a missing link or page address is passed as an empty string.
gboolean CBrowserImpl::_OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent* event,
                                      WebKitHitTestResult* hit, gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    if (!browser->m_closed && browser->m_client != nullptr) {
        if (CefRefPtr<CefContextMenuHandler> handler = browser->m_client->GetContextMenuHandler()) {
            gdouble x = 0, y = 0;
            if (event != nullptr)
                gdk_event_get_coords(event, &x, &y);
            const gchar* link = hit != nullptr ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
            const gchar* page = webkit_web_view_get_uri(browser->m_view);
            CefRefPtr<CMenuParams> params =
                new CMenuParams(static_cast<int>(x), static_cast<int>(y), link != nullptr ? link : "",
                                page != nullptr ? page : "");
            CefRefPtr<CMenuModel> model = new CMenuModel(menu);
            CefRefPtr<CBrowserImpl> keep(browser);
            handler->OnBeforeContextMenu(browser, browser->m_mainFrame.get(), params.get(), model.get());
            // The engine's menu is lent for this signal only, while the handler may have kept the
            // model.
            model->Detach();
        }
    }
    // Nothing is drawn here: no menu is shown.
    return TRUE;
}

// Opens the engine's own inspector; the window, client, settings and point passed in are not used.
// Calling it while the inspector is open does nothing.
void CBrowserImpl::ShowDevTools(const CefWindowInfo&, CefRefPtr<CefClient>, const CefBrowserSettings&,
                                const CefPoint&) {
    if (m_closed || m_view == nullptr || m_devToolsOpen)
        return;
    m_devToolsOpen = true;
    webkit_web_inspector_show(webkit_web_view_get_inspector(m_view));
    Nudge();
}

void CBrowserImpl::CloseDevTools() {
    if (m_closed || m_view == nullptr || !m_devToolsOpen)
        return;
    webkit_web_inspector_close(webkit_web_view_get_inspector(m_view));
    m_devToolsOpen = false;
    Nudge();
}

// Also covers an inspector closed by other means than CloseDevTools. Without it the flag would
// stay set, HasDevTools would go on giving true and ShowDevTools would refuse to open it again.
void CBrowserImpl::_OnInspectorClosed(WebKitWebInspector*, gpointer self) {
    static_cast<CBrowserImpl*>(self)->m_devToolsOpen = false;
}

}  // namespace KesCef
