#include "CDisplay.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "GLibWait.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "ProcessVariables.h"

namespace KesWin32 {

namespace {

// The largest side of a window's picture: a bigger window is drawn clipped.
constexpr int kMaxSide = 16384;
// How long one turn of GLib work may run before the loop looks at its own
// messages again.
constexpr int64_t kSliceMs = 8;

std::atomic<bool> g_lost{false};

// The X server is gone. Xlib would end the process (and GDK's handler does);
// instead the program goes on headless: the connection's descriptor is made
// an idle pipe, so that GLib never finds it ready again, and the dead
// connection answers every later call at once.
int OnXIOError(Display*) {
    return 0;
}

void OnXIOErrorExit(Display* display, void*) {
    if (g_lost.exchange(true)) {
        return;
    }
    Loglane::ErrorLog("display: the X server is gone, windows are no longer shown");
    int idle[2];
    if (pipe2(idle, O_CLOEXEC) == 0) {
        dup2(idle[0], ConnectionNumber(display));
        close(idle[0]);
        // The write end stays open (and unused), so the read end never ends.
    }
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int ClampSide(LONG side) {
    return std::clamp<LONG>(side, 1, kMaxSide);
}

// The Windows key code of a GDK key (0 for keys the programs never read).
UINT VirtualKeyOf(guint keyval) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        return 'A' + (keyval - GDK_KEY_a);
    }
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) {
        return 'A' + (keyval - GDK_KEY_A);
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        return '0' + (keyval - GDK_KEY_0);
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
        return VK_F1 + (keyval - GDK_KEY_F1);
    }
    switch (keyval) {
        case GDK_KEY_BackSpace:
            return VK_BACK;
        case GDK_KEY_Tab:
            return VK_TAB;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return VK_RETURN;
        case GDK_KEY_Escape:
            return VK_ESCAPE;
        case GDK_KEY_space:
            return VK_SPACE;
        case GDK_KEY_Left:
            return VK_LEFT;
        case GDK_KEY_Right:
            return VK_RIGHT;
        case GDK_KEY_Up:
            return VK_UP;
        case GDK_KEY_Down:
            return VK_DOWN;
        case GDK_KEY_Home:
            return VK_HOME;
        case GDK_KEY_End:
            return VK_END;
        case GDK_KEY_Delete:
            return VK_DELETE;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
            return VK_SHIFT;
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
            return VK_CONTROL;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
            return VK_MENU;
        default:
            return 0;
    }
}

WPARAM MouseKeys(guint state) {
    WPARAM keys = 0;
    keys |= (state & GDK_BUTTON1_MASK) != 0 ? MK_LBUTTON : 0;
    keys |= (state & GDK_BUTTON2_MASK) != 0 ? MK_MBUTTON : 0;
    keys |= (state & GDK_BUTTON3_MASK) != 0 ? MK_RBUTTON : 0;
    keys |= (state & GDK_SHIFT_MASK) != 0 ? MK_SHIFT : 0;
    keys |= (state & GDK_CONTROL_MASK) != 0 ? MK_CONTROL : 0;
    return keys;
}

LPARAM ClientPoint(double x, double y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int>(x)), static_cast<WORD>(static_cast<int>(y)));
}

bool EqualPlace(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// How long a place asked of the X window may go unconfirmed before the
// place the X server reports is taken as final (a window manager may have
// placed the window elsewhere, or the request changed nothing).
constexpr guint kSettleMs = 500;
// How soon a layered window over an owner whose layout was pending draws again.
constexpr guint kRedrawOverMs = 50;

// One notch of the wheel.
constexpr int kWheelDelta = 120;

}  // namespace

struct CDisplay::Entry {
    HWND handle = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;  // holds the embedded widgets of its children
    cairo_surface_t* surface = nullptr;
    bool invalid = true;
    RECT dirty = {0, 0, 0, 0};
    uint64_t paints = 0;
    bool shown = false;
    HWND owner = nullptr;  // the window it stays above, when shown
    // A layered window: where its last picture is neither clear nor opaque
    // (empty when nowhere), blended with what its owner shows under it.
    RECT partial = {0, 0, 0, 0};
    // Its shape on the screen: what it drew last, grown by what is to be
    // painted again (GTK draws nothing outside a window's shape).
    cairo_region_t* shape = nullptr;
    bool paintSoon = false;  // a paint outside GTK's drawing is on its way
    bool painting = false;   // inside the WM_PAINT that _Paint sends
    bool iconified = false;  // the states last passed to GTK
    bool maximized = false;
    // The text input method: its commits become WM_CHAR. Null where GTK
    // has none; the key values then give the characters.
    GtkIMContext* im = nullptr;
    bool filtering = false;    // inside the input method's key filter
    std::u32string committed;  // what it committed during that filter
    // The place last asked of the X window, and whether the X server has
    // not confirmed it yet: a configure event that shows another place in
    // that time is our own move on its way, not the window manager's.
    RECT asked = {0, 0, 0, 0};
    bool pending = false;
    guint settle = 0;  // the one-shot check of a request never confirmed
    // The last press, to tell a double click as Windows does (a second press
    // of the same button soon after, near the first).
    guint32 pressTime = 0;
    guint pressButton = 0;
    int pressX = 0;
    int pressY = 0;
};

namespace {

// A picture in memory shared with the X server belongs to the server's
// device; one of our own to none.
bool SharedWithServer(cairo_surface_t* picture) {
    return cairo_surface_get_device(picture) != nullptr;
}

// Before its pixels are read or written directly. A shared picture is not
// flushed: that would wait for the server to have read the last frame, a
// round trip on every paint. At worst the server reads a frame that is being
// painted, and the next frame, which the paint queues, shows it whole.
void ReadyForPixels(cairo_surface_t* picture) {
    if (!SharedWithServer(picture)) {
        cairo_surface_flush(picture);
    }
}

// Input for a window that is gone, or disabled (a modal loop holds its
// owner), is dropped.
bool TakesInput(HWND handle) {
    return IsWindow(handle) && IsWindowEnabled(handle);
}

// An event of an embedded widget (a browser view) that it left unhandled
// comes up to the top-level window: it is not the window's own.
bool Foreign(GtkWidget* widget, GdkWindow* eventWindow) {
    return eventWindow != gtk_widget_get_window(widget);
}

// What a layered window's picture covers: every pixel that is not wholly
// clear (GDK's own region would drop those under half opaque, and with them
// the soft edges of a picture). `partial` gets the bounds of the pixels
// between clear and opaque.
cairo_region_t* DrawnRegion(cairo_surface_t* surface, RECT* partial) {
    ReadyForPixels(surface);
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    cairo_region_t* region = cairo_region_create();
    RECT bounds = {width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        int x = 0;
        while (x < width) {
            while (x < width && (row[x] >> 24) == 0) {
                ++x;
            }
            const int start = x;
            while (x < width && (row[x] >> 24) != 0) {
                const uint32_t alpha = row[x] >> 24;
                if (alpha != 0xFF) {
                    bounds.left = std::min<LONG>(bounds.left, x);
                    bounds.right = std::max<LONG>(bounds.right, x + 1);
                    bounds.top = std::min<LONG>(bounds.top, y);
                    bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
                }
                ++x;
            }
            if (x > start) {
                const cairo_rectangle_int_t run = {start, y, x - start, 1};
                cairo_region_union_rectangle(region, &run);
            }
        }
    }
    *partial = bounds.right > bounds.left ? bounds : RECT{0, 0, 0, 0};
    return region;
}

// The client area's origin on the screen.
POINT ScreenOrigin(HWND handle) {
    POINT origin = {0, 0};
    ClientToScreen(handle, &origin);
    return origin;
}

// The part of a client-area rectangle that lies on the X screen. A window
// may reach past the screen (its size comes from the machine's facts, not
// the display): what lies outside is never shown, and the X server exposes
// it when it comes onto the screen.
RECT OnScreenPart(HWND handle, const RECT& rc) {
    GdkWindow* root = gdk_get_default_root_window();
    if (root == nullptr) {
        return rc;
    }
    const POINT origin = ScreenOrigin(handle);
    const LONG width = gdk_window_get_width(root), height = gdk_window_get_height(root);
    return RECT{std::max<LONG>(rc.left, -origin.x), std::max<LONG>(rc.top, -origin.y),
                std::min<LONG>(rc.right, width - origin.x), std::min<LONG>(rc.bottom, height - origin.y)};
}

bool IsEmptyRect(const RECT& rc) {
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

gboolean OnPaintSoon(gpointer data) {
    CDisplay::Instance().PaintSoon(static_cast<HWND>(data));
    return G_SOURCE_REMOVE;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    CDisplay::Instance().DrawOnScreen(static_cast<CDisplay::Entry*>(data)->handle, cr);
    return FALSE;  // the embedded widgets draw over the picture
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    // The window manager's close: the window decides (WM_CLOSE), as on Windows.
    PostMessageW(static_cast<CDisplay::Entry*>(data)->handle, WM_CLOSE, 0, 0);
    return TRUE;
}

gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    if (Foreign(widget, event->window)) {
        return FALSE;
    }
    if (!TakesInput(entry->handle) || event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) {
        return TRUE;
    }
    UINT down = 0, up = 0, dbl = 0;
    switch (event->button) {
        case 1:
            down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, dbl = WM_LBUTTONDBLCLK;
            break;
        case 2:
            down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, dbl = WM_MBUTTONDBLCLK;
            break;
        case 3:
            down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, dbl = WM_RBUTTONDBLCLK;
            break;
        default:
            return TRUE;
    }
    const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    LPARAM point = ClientPoint(event->x, event->y);
    // The button's own flag as Windows gives it: held during the down message.
    guint state = event->state;
    if (event->type == GDK_BUTTON_PRESS) {
        state |= event->button == 1   ? GDK_BUTTON1_MASK
                 : event->button == 3 ? GDK_BUTTON3_MASK
                                      : GDK_BUTTON2_MASK;
        gint doubleMs = 400, distance = 4;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleMs,
                     "gtk-double-click-distance", &distance, nullptr);
        bool isDouble = entry->pressButton == event->button &&
                        event->time - entry->pressTime <= guint32(doubleMs) &&
                        std::abs(x - entry->pressX) <= distance && std::abs(y - entry->pressY) <= distance;
        PostMessageW(entry->handle, isDouble ? dbl : down, MouseKeys(state), point);
        // A third press starts a new pair.
        entry->pressButton = isDouble ? 0 : event->button;
        entry->pressTime = event->time;
        entry->pressX = x;
        entry->pressY = y;
    } else if (event->type == GDK_BUTTON_RELEASE) {
        state &= ~(event->button == 1   ? GDK_BUTTON1_MASK
                   : event->button == 3 ? GDK_BUTTON3_MASK
                                        : GDK_BUTTON2_MASK);
        PostMessageW(entry->handle, up, MouseKeys(state), point);
    }
    return TRUE;
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    if (Foreign(widget, event->window)) {
        return FALSE;
    }
    if (TakesInput(entry->handle)) {
        PostMessageW(entry->handle, WM_MOUSEMOVE, MouseKeys(event->state), ClientPoint(event->x, event->y));
    }
    return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    if (event->mode == GDK_CROSSING_NORMAL && IsWindow(entry->handle)) {
        PostMessageW(entry->handle, WM_MOUSELEAVE, 0, 0);
    }
    return TRUE;
}

gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    if (Foreign(widget, event->window)) {
        return FALSE;
    }
    if (!TakesInput(entry->handle)) {
        return TRUE;
    }
    int delta = 0;
    if (event->direction == GDK_SCROLL_UP) {
        delta = kWheelDelta;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        delta = -kWheelDelta;
    } else if (event->direction == GDK_SCROLL_SMOOTH) {
        delta = static_cast<int>(-event->delta_y * kWheelDelta);
    }
    if (delta != 0) {
        // The wheel's point is on the screen, as Windows gives it.
        PostMessageW(entry->handle, WM_MOUSEWHEEL,
                     MAKEWPARAM(static_cast<WORD>(MouseKeys(event->state)), static_cast<WORD>(delta)),
                     ClientPoint(event->x_root, event->y_root));
    }
    return TRUE;
}

void PostChars(HWND handle, const std::u32string& text) {
    for (char32_t ch : text) {
        PostMessageW(handle, WM_CHAR, static_cast<WPARAM>(ch), 1);
    }
}

void OnCommit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    std::u32string chars;
    // Text the input method hands over is UTF-8 by contract; anything else
    // is dropped rather than guessed at.
    if (text == nullptr || !g_utf8_validate(text, -1, nullptr)) {
        return;
    }
    for (const gchar* p = text; *p != 0; p = g_utf8_next_char(p)) {
        chars.push_back(static_cast<char32_t>(g_utf8_get_char(p)));
    }
    if (entry->filtering) {
        // The key's own WM_KEYDOWN goes first, as TranslateMessage orders them.
        entry->committed += chars;
    } else if (TakesInput(entry->handle)) {
        PostChars(entry->handle, chars);
    }
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    if (!TakesInput(entry->handle)) {
        return TRUE;
    }
    UINT vk = VirtualKeyOf(event->keyval);
    const bool press = event->type == GDK_KEY_PRESS;
    bool taken = false;
    if (entry->im != nullptr) {
        entry->filtering = true;
        entry->committed.clear();
        taken = gtk_im_context_filter_keypress(entry->im, event) != FALSE;
        entry->filtering = false;
    }
    if (press && taken && entry->committed.empty()) {
        // The input method keeps the key for a sequence it is composing:
        // Windows tells the window so with VK_PROCESSKEY.
        vk = VK_PROCESSKEY;
    }
    if (vk != 0) {
        PostMessageW(entry->handle, press ? WM_KEYDOWN : WM_KEYUP, vk,
                     press ? 1 : static_cast<LPARAM>(0xC0000001));
    }
    if (taken) {
        PostChars(entry->handle, entry->committed);
        entry->committed.clear();
        return TRUE;
    }
    // No input method, or one that lets the key pass (control keys, Return,
    // Backspace): the key's own value gives the character.
    if (press && (event->state & GDK_CONTROL_MASK) == 0) {
        gunichar ch = gdk_keyval_to_unicode(event->keyval);
        if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
            ch = '\r';
        } else if (event->keyval == GDK_KEY_BackSpace) {
            ch = '\b';
        }
        if (ch != 0) {
            PostMessageW(entry->handle, WM_CHAR, static_cast<WPARAM>(ch), 1);
        }
    }
    return TRUE;
}

gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    if (entry->im != nullptr) {
        gtk_im_context_focus_in(entry->im);
    }
    if (IsWindow(entry->handle) && GetFocus() != entry->handle) {
        SetFocus(entry->handle);
    }
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    if (entry->im != nullptr) {
        gtk_im_context_focus_out(entry->im);
    }
    return FALSE;
}

void OnRealize(GtkWidget* widget, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    // No compositor draws frames on this display; with frame sync on, GDK
    // asks the X server at every frame whether a window manager would (a
    // round trip each, long while the server is busy with other clients).
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
        gdk_x11_window_set_frame_sync_enabled(window, FALSE);
    }
    if (entry->im != nullptr) {
        gtk_im_context_set_client_window(entry->im, gtk_widget_get_window(widget));
    }
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* entry = static_cast<CDisplay::Entry*>(data);
    CDisplay::Instance().Configured(entry->handle, event->width, event->height);
    return FALSE;
}

// A layered window drawn over an owner that was not laid out yet draws
// again (the window may be gone by then: Invalidate ignores it).
gboolean OnRedrawOver(gpointer data) {
    CDisplay::Instance().Invalidate(static_cast<HWND>(data), nullptr);
    return G_SOURCE_REMOVE;
}

gboolean OnSettle(gpointer data) {
    CDisplay::Instance().Settle(static_cast<HWND>(data));
    return G_SOURCE_REMOVE;
}

gboolean DestroyLater(gpointer widget) {
    gtk_widget_destroy(static_cast<GtkWidget*>(widget));
    return G_SOURCE_REMOVE;
}

}  // namespace

CDisplay& CDisplay::Instance() {
    // Never destroyed: other threads may still wake the display thread's wait
    // at exit.
    static CDisplay* display = new CDisplay();
    return *display;
}

bool CDisplay::Wanted() {
    static const bool wanted = [] {
        const char* display = getenv("DISPLAY");
        const char* headless = getenv("KES_HEADLESS");
        return display != nullptr && *display != '\0' && !(headless != nullptr && strcmp(headless, "1") == 0);
    }();
    return wanted && !g_lost.load();
}

bool CDisplay::OnDisplayThread() {
    unsigned long thread = Instance().m_thread.load();
    return thread != 0 && thread == GetCurrentThreadId();
}

bool CDisplay::_Open() {
    if (m_opened || m_failed) {
        return m_opened;
    }
    // GTK lives on the process's main thread, where the programs run their
    // user interface: a window that a worker thread shows first does not
    // take the display from it (it stays headless).
    if (GetCurrentThreadId() != GetCurrentProcessId()) {
        return false;
    }
    // Other threads may be starting programs meanwhile.
    KesWin32::SetProcessVariable("NO_AT_BRIDGE", "1", false);
    FcInit();
    if (!gtk_init_check(nullptr, nullptr)) {
        m_failed = true;
        g_lost = true;
        Loglane::ErrorLog("display: DISPLAY=%s cannot be opened, windows are not shown",
                          getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "");
        return false;
    }
    Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XSetIOErrorHandler(OnXIOError);
    XSetIOErrorExitHandler(xdisplay, OnXIOErrorExit, nullptr);
    m_opened = true;
    m_thread = GetCurrentThreadId();
    Loglane::InfoLog("display: windows are shown on %s", getenv("DISPLAY"));
    return true;
}

CDisplay::Entry* CDisplay::_Find(HWND handle) {
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? nullptr : it->second.get();
}

CDisplay::Entry* CDisplay::_Create(HWND handle) {
    auto entry = std::make_unique<Entry>();
    entry->handle = handle;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    entry->window = window;
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                      GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK);
    entry->fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), entry->fixed);
    gtk_widget_show(entry->fixed);
    Entry* raw = entry.get();
    g_signal_connect(window, "draw", G_CALLBACK(OnDraw), raw);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), raw);
    g_signal_connect(window, "button-press-event", G_CALLBACK(OnButton), raw);
    g_signal_connect(window, "button-release-event", G_CALLBACK(OnButton), raw);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotion), raw);
    g_signal_connect(window, "leave-notify-event", G_CALLBACK(OnLeave), raw);
    g_signal_connect(window, "scroll-event", G_CALLBACK(OnScroll), raw);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), raw);
    g_signal_connect(window, "key-release-event", G_CALLBACK(OnKey), raw);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(OnFocusIn), raw);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(OnFocusOut), raw);
    g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), raw);
    g_signal_connect_after(window, "realize", G_CALLBACK(OnRealize), raw);
    raw->im = gtk_im_multicontext_new();
    g_signal_connect(raw->im, "commit", G_CALLBACK(OnCommit), raw);
    m_entries[handle] = std::move(entry);
    return raw;
}

void CDisplay::Follow(HWND handle) {
    if (!Wanted()) {
        return;
    }
    auto window = CWindowTable::Instance().Get(handle);
    if (!window) {
        return;
    }
    bool child, visible, minimized, maximized;
    RECT rect;
    std::wstring title;
    DWORD style, exStyle, ownerThread;
    HWND owner;
    {
        std::lock_guard<std::mutex> guard(CWindowTable::Instance().Lock());
        child = window->IsChild();
        visible = window->visible && !window->destroying;
        minimized = window->minimized;
        maximized = window->maximized;
        rect = window->rect;
        title = window->title;
        style = window->style;
        exStyle = window->exStyle;
        ownerThread = window->ownerThread;
        owner = window->parentPid == 0 ? window->parent : nullptr;
    }
    if (ownerThread != GetCurrentThreadId()) {
        return;
    }
    if (child) {
        if (!OnDisplayThread()) {
            return;
        }
        // A child moved, resized, shown, hidden or retitled: the widgets
        // embedded in it or below it follow, and its top-level window, which
        // may draw it, paints again.
        if (!m_embedded.empty()) {
            _PlaceChildren();
        }
        HWND top = handle;
        for (auto walk = window; walk;) {
            HWND parent;
            {
                std::lock_guard<std::mutex> guard(CWindowTable::Instance().Lock());
                if (!walk->IsChild() || walk->parentPid != 0) {
                    break;
                }
                parent = walk->parent;
            }
            top = parent;
            walk = CWindowTable::Instance().Get(parent);
        }
        if (top != handle) {
            Invalidate(top, nullptr);
        }
        return;
    }
    if (m_thread.load() == 0 && (!visible || !_Open())) {
        return;
    }
    if (!OnDisplayThread()) {
        return;
    }
    Entry* entry = _Find(handle);
    if (entry == nullptr) {
        if (!visible) {
            return;
        }
        entry = _Create(handle);
    }
    GtkWindow* gtkWindow = GTK_WINDOW(entry->window);
    // SOUI hosts and pop-ups draw their own caption; only a window with the
    // system's caption gets the window manager's frame.
    gtk_window_set_decorated(gtkWindow, (style & WS_CAPTION) == WS_CAPTION);
    gtk_window_set_keep_above(gtkWindow, (exStyle & WS_EX_TOPMOST) != 0);
    gtk_window_set_skip_taskbar_hint(gtkWindow, (exStyle & WS_EX_TOOLWINDOW) != 0);
    std::string utf8 = WideToUtf8(title);
    gtk_window_set_title(gtkWindow, utf8.c_str());
    Entry* ownerEntry = owner != nullptr ? _Find(owner) : nullptr;
    gtk_window_set_transient_for(gtkWindow, ownerEntry != nullptr ? GTK_WINDOW(ownerEntry->window) : nullptr);
    entry->owner = ownerEntry != nullptr ? owner : nullptr;
    gtk_window_move(gtkWindow, rect.left, rect.top);
    const int width = ClampSide(rect.right - rect.left), height = ClampSide(rect.bottom - rect.top);
    const RECT asking{rect.left, rect.top, rect.left + width, rect.top + height};
    if (!EqualPlace(asking, entry->asked)) {
        entry->asked = asking;
        entry->pending = true;
        if (entry->settle != 0) {
            g_source_remove(entry->settle);
        }
        entry->settle = g_timeout_add(kSettleMs, OnSettle, handle);
    }
    gtk_widget_set_size_request(entry->window, width, height);
    gtk_window_resize(gtkWindow, width, height);
    if (entry->surface != nullptr && (cairo_image_surface_get_width(entry->surface) != width ||
                                      cairo_image_surface_get_height(entry->surface) != height)) {
        Invalidate(handle, nullptr);
    }
    // Without a window manager nothing would iconify the window: a
    // minimised window is then taken off the screen.
    const bool managed = gdk_x11_screen_supports_net_wm_hint(
        gtk_widget_get_screen(entry->window), gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN"));
    const bool onScreen = visible && (!minimized || managed);
    if (!onScreen) {
        gtk_widget_hide(entry->window);
        entry->shown = false;
        _PlaceChildren();
        return;
    }
    if (!entry->shown) {
        gtk_widget_show(entry->window);
        entry->shown = true;
        gtk_window_move(gtkWindow, rect.left, rect.top);
    }
    // Only a change of state is passed on: GDK's deiconify of a mapped
    // window shows it again, which raises it above the others.
    if (minimized != entry->iconified) {
        entry->iconified = minimized;
        if (minimized) {
            gtk_window_iconify(gtkWindow);
        } else {
            gtk_window_deiconify(gtkWindow);
        }
    }
    if (maximized != entry->maximized) {
        entry->maximized = maximized;
        if (maximized) {
            gtk_window_maximize(gtkWindow);
        } else {
            gtk_window_unmaximize(gtkWindow);
        }
    }
    if (ownerEntry != nullptr && ownerEntry->shown) {
        // An owned window stays above its owner.
        gdk_window_raise(gtk_widget_get_window(entry->window));
    }
    _PlaceChildren();
}

void CDisplay::Configured(HWND handle, int width, int height) {
    Entry* entry = _Find(handle);
    if (entry == nullptr || !entry->shown) {
        return;
    }
    gint x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(entry->window), &x, &y);
    const RECT seen{x, y, x + width, y + height};
    if (entry->pending) {
        // Our own request on its way: only its end is news, and it is no
        // news to the Win32 side, which asked for it.
        if (EqualPlace(seen, entry->asked)) {
            entry->pending = false;
        }
        return;
    }
    _TakePlace(entry, seen);
}

void CDisplay::Settle(HWND handle) {
    Entry* entry = _Find(handle);
    if (entry == nullptr) {
        return;
    }
    entry->settle = 0;
    if (!entry->pending) {
        return;
    }
    entry->pending = false;
    GdkWindow* window = gtk_widget_get_window(entry->window);
    if (!entry->shown || window == nullptr) {
        return;
    }
    gint x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(entry->window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(entry->window), &width, &height);
    _TakePlace(entry, RECT{x, y, x + width, y + height});
}

void CDisplay::_TakePlace(Entry* entry, const RECT& place) {
    RECT seen = place;
    // GTK keeps a window at least as big as what it holds (a browser view
    // reaching past a shrinking window): that size is its own, not news.
    GtkRequisition least{0, 0};
    gtk_widget_get_preferred_size(entry->window, &least, nullptr);
    if (seen.right - seen.left == least.width && seen.bottom - seen.top == least.height) {
        seen.right = seen.left + (entry->asked.right - entry->asked.left);
        seen.bottom = seen.top + (entry->asked.bottom - entry->asked.top);
    }
    if (EqualPlace(seen, entry->asked)) {
        return;
    }
    // The window manager (or the user through it) moved or sized the
    // window: the Win32 side learns it as Windows tells it, and nothing is
    // asked back of the X window, so no request goes round in a loop.
    entry->asked = seen;
    PlaceFromScreen(entry->handle, seen);
}

void CDisplay::Restack(HWND handle, HWND insertAfter) {
    if (!OnDisplayThread()) {
        return;
    }
    Entry* entry = _Find(handle);
    if (entry == nullptr || !entry->shown) {
        return;
    }
    GdkWindow* window = gtk_widget_get_window(entry->window);
    if (window == nullptr) {
        return;
    }
    if (insertAfter == HWND_BOTTOM) {
        gdk_window_lower(window);
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
        gdk_window_raise(window);
    } else if (insertAfter != HWND_NOTOPMOST) {
        // Right below the window named, as Windows orders them.
        Entry* above = _Find(insertAfter);
        GdkWindow* sibling =
            above != nullptr && above->shown ? gtk_widget_get_window(above->window) : nullptr;
        if (sibling != nullptr) {
            gdk_window_restack(window, sibling, FALSE);
        }
    }
    // What it owns stays above it, wherever it went.
    for (const auto& [owned, other] : m_entries) {
        if (other->owner == handle && other->shown && gtk_widget_get_window(other->window) != nullptr) {
            gdk_window_restack(gtk_widget_get_window(other->window), window, TRUE);
        }
    }
}

void CDisplay::Present(HWND handle) {
    if (!OnDisplayThread()) {
        return;
    }
    Entry* entry = _Find(handle);
    if (entry != nullptr && entry->shown) {
        gtk_window_present(GTK_WINDOW(entry->window));
        Restack(handle, HWND_TOP);
    }
}

bool CDisplay::Embed(HWND child, void* widget) {
    if (!Wanted() || widget == nullptr || !IsWindow(child)) {
        return false;
    }
    if (m_thread.load() == 0 && !_Open()) {
        return false;
    }
    if (!OnDisplayThread()) {
        return false;
    }
    Release(child);
    g_object_ref(widget);
    m_embedded[child] = Embedded{widget, nullptr};
    _PlaceChild(child);
    return true;
}

void CDisplay::Release(HWND child) {
    if (!OnDisplayThread()) {
        return;
    }
    auto it = m_embedded.find(child);
    if (it == m_embedded.end()) {
        return;
    }
    GtkWidget* widget = static_cast<GtkWidget*>(it->second.widget);
    if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
        gtk_container_remove(GTK_CONTAINER(parent), widget);
    }
    g_object_unref(widget);
    m_embedded.erase(it);
}

bool CDisplay::EmbeddedPlaceForTesting(HWND child, HWND* top, RECT* rc, bool* visible) {
    if (!OnDisplayThread()) {
        return false;
    }
    auto it = m_embedded.find(child);
    if (it == m_embedded.end() || it->second.top == nullptr) {
        return false;
    }
    GtkWidget* widget = static_cast<GtkWidget*>(it->second.widget);
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent == nullptr) {
        return false;
    }
    gint x = 0, y = 0, width = 0, height = 0;
    gtk_container_child_get(GTK_CONTAINER(parent), widget, "x", &x, "y", &y, nullptr);
    gtk_widget_get_size_request(widget, &width, &height);
    *top = it->second.top;
    *rc = RECT{x, y, x + width, y + height};
    *visible = gtk_widget_get_visible(widget) && gtk_widget_get_visible(gtk_widget_get_toplevel(widget));
    return true;
}

void CDisplay::_PlaceChildren() {
    std::vector<HWND> children;
    for (const auto& [child, embedded] : m_embedded) {
        children.push_back(child);
    }
    for (HWND child : children) {
        _PlaceChild(child);
    }
}

void CDisplay::_PlaceChild(HWND child) {
    auto it = m_embedded.find(child);
    if (it == m_embedded.end()) {
        return;
    }
    GtkWidget* widget = static_cast<GtkWidget*>(it->second.widget);
    // The top-level window above the child, in this process.
    HWND top = child;
    for (;;) {
        auto window = CWindowTable::Instance().Get(top);
        if (!window) {
            top = nullptr;
            break;
        }
        std::lock_guard<std::mutex> guard(CWindowTable::Instance().Lock());
        if (!window->IsChild() || window->parentPid != 0) {
            break;
        }
        top = window->parent;
    }
    Entry* entry = top != nullptr && top != child ? _Find(top) : nullptr;
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (entry == nullptr) {
        // Its window is not on the screen (yet): it waits off it.
        if (parent != nullptr) {
            gtk_container_remove(GTK_CONTAINER(parent), widget);
        }
        it->second.top = nullptr;
        return;
    }
    POINT origin{0, 0}, topOrigin{0, 0};
    ClientToScreen(child, &origin);
    ClientToScreen(top, &topOrigin);
    RECT client{};
    GetClientRect(child, &client);
    const int x = origin.x - topOrigin.x, y = origin.y - topOrigin.y;
    if (parent != entry->fixed) {
        if (parent != nullptr) {
            gtk_container_remove(GTK_CONTAINER(parent), widget);
        }
        gtk_fixed_put(GTK_FIXED(entry->fixed), widget, x, y);
    } else {
        gtk_fixed_move(GTK_FIXED(entry->fixed), widget, x, y);
    }
    it->second.top = top;
    gtk_widget_set_size_request(widget, ClampSide(client.right), ClampSide(client.bottom));
    if (IsWindowVisible(child)) {
        gtk_widget_show(widget);
    } else {
        gtk_widget_hide(widget);
    }
}

void CDisplay::Forget(HWND handle) {
    if (!OnDisplayThread()) {
        return;
    }
    Release(handle);
    auto it = m_entries.find(handle);
    if (it == m_entries.end()) {
        return;
    }
    std::unique_ptr<Entry> entry = std::move(it->second);
    m_entries.erase(it);
    // Embedded widgets of its children leave with the window's own widgets
    // gone: they wait off the screen, still theirs.
    for (auto& [child, embedded] : m_embedded) {
        if (embedded.top == handle) {
            GtkWidget* widget = static_cast<GtkWidget*>(embedded.widget);
            if (gtk_widget_get_parent(widget) == entry->fixed) {
                gtk_container_remove(GTK_CONTAINER(entry->fixed), widget);
            }
            embedded.top = nullptr;
        }
    }
    // Events already queued for it find no handler; the widget goes once the
    // signal that may be running now has returned.
    g_signal_handlers_disconnect_by_data(entry->window, entry.get());
    if (entry->im != nullptr) {
        g_signal_handlers_disconnect_by_data(entry->im, entry.get());
        gtk_im_context_set_client_window(entry->im, nullptr);
        g_object_unref(entry->im);
    }
    if (entry->settle != 0) {
        g_source_remove(entry->settle);
    }
    gtk_widget_hide(entry->window);
    g_idle_add(DestroyLater, entry->window);
    if (entry->surface != nullptr) {
        cairo_surface_destroy(entry->surface);
    }
    if (entry->shape != nullptr) {
        cairo_region_destroy(entry->shape);
    }
}

void CDisplay::Invalidate(HWND handle, const RECT* rect) {
    if (!OnDisplayThread()) {
        return;
    }
    Entry* entry = _Find(handle);
    if (entry == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(handle, &client);
    RECT add = rect != nullptr ? *rect : client;
    if (entry->invalid && entry->dirty.right > entry->dirty.left) {
        entry->dirty.left = std::min(entry->dirty.left, add.left);
        entry->dirty.top = std::min(entry->dirty.top, add.top);
        entry->dirty.right = std::max(entry->dirty.right, add.right);
        entry->dirty.bottom = std::max(entry->dirty.bottom, add.bottom);
    } else {
        entry->dirty = add;
    }
    entry->invalid = true;
    if (entry->shape != nullptr && !entry->paintSoon) {
        // A layered window is cut to what it drew, and GTK draws nothing
        // outside a window's shape: a part to be painted anew outside it is
        // painted here soon, which cuts the shape to the new picture (a
        // window that drew nothing at first would stay empty).
        const cairo_rectangle_int_t part = {add.left, add.top, add.right - add.left, add.bottom - add.top};
        if (part.width > 0 && part.height > 0 &&
            cairo_region_contains_rectangle(entry->shape, &part) != CAIRO_REGION_OVERLAP_IN) {
            entry->paintSoon = true;
            g_idle_add_full(G_PRIORITY_HIGH_IDLE, OnPaintSoon, handle, nullptr);
            g_main_context_wakeup(nullptr);
        }
    }
    // GTK draws at most once per frame, however often it is asked; the
    // part asked for is all it sends to the X server.
    if (IsEmptyRect(add)) {
        gtk_widget_queue_draw(entry->window);
        return;
    }
    const RECT shown = OnScreenPart(handle, add);
    if (!IsEmptyRect(shown)) {
        gtk_widget_queue_draw_area(entry->window, shown.left, shown.top, shown.right - shown.left,
                                   shown.bottom - shown.top);
    } else if (!entry->paintSoon) {
        // Nothing of it shows: the window paints it all the same, and
        // nothing goes to the X server.
        entry->paintSoon = true;
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, OnPaintSoon, handle, nullptr);
        g_main_context_wakeup(nullptr);
    }
}

void CDisplay::PaintSoon(HWND handle) {
    // The window may be gone by now.
    if (Entry* entry = _Find(handle)) {
        entry->paintSoon = false;
        if (entry->invalid) {
            _Paint(entry);
        }
    }
}

void CDisplay::UpdateNow(HWND handle) {
    if (!OnDisplayThread()) {
        return;
    }
    Entry* entry = _Find(handle);
    if (entry != nullptr && (entry->invalid || entry->surface == nullptr)) {
        _Paint(entry);
    }
}

void CDisplay::DrawOnScreen(HWND handle, cairo_t* cr) {
    UpdateNow(handle);
    // Painting may have destroyed the window.
    Entry* entry = _Find(handle);
    if (entry != nullptr && entry->surface != nullptr) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, entry->surface, 0, 0);
        cairo_paint(cr);
        _BlendOverOwner(entry, cr);
    }
}

void CDisplay::_BlendOverOwner(Entry* entry, cairo_t* cr) {
    // No compositing manager runs on this display: the X server shows a
    // window's pixels as they are. Where a layered window is partly clear,
    // its picture goes over what its owner shows there, drawn here by the
    // owner's own widgets (its surface, its videos, its pages).
    const RECT part = entry->partial;
    if (part.right <= part.left || (GetWindowLongPtrW(entry->handle, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) {
        return;
    }
    Entry* owner = entry->owner != nullptr ? _Find(entry->owner) : _Under(entry);
    if (owner == nullptr || !owner->shown || !gtk_widget_get_realized(owner->window) || owner == entry) {
        return;
    }
    const POINT mine = ScreenOrigin(entry->handle), theirs = ScreenOrigin(owner->handle);
    cairo_surface_t* surface = cairo_surface_reference(entry->surface);
    cairo_save(cr);
    cairo_rectangle(cr, part.left, part.top, part.right - part.left, part.bottom - part.top);
    cairo_clip(cr);
    cairo_save(cr);
    cairo_translate(cr, theirs.x - mine.x, theirs.y - mine.y);
    // GTK draws only a laid-out widget, and the owner's own frame, which
    // lays it out, may come after this one. A child of the owner that moved
    // (a video view, a page) is laid out now, as that frame would do it; a
    // new size of the owner waits for the X server's answer: until then its
    // own picture stands in, and this window draws again a moment later.
    if (GTK_IS_CONTAINER(owner->window)) {
        gtk_container_check_resize(GTK_CONTAINER(owner->window));
    }
    const RECT asked = owner->asked;
    const bool waiting =
        owner->pending &&
        (gtk_widget_get_allocated_width(owner->window) != ClampSide(asked.right - asked.left) ||
         gtk_widget_get_allocated_height(owner->window) != ClampSide(asked.bottom - asked.top));
    if (!waiting) {
        gtk_widget_draw(owner->window, cr);
    } else {
        if (owner->surface != nullptr) {
            cairo_set_source_surface(cr, owner->surface, 0, 0);
            cairo_paint(cr);
        }
        g_timeout_add(kRedrawOverMs, OnRedrawOver, entry->handle);
    }
    cairo_restore(cr);
    // The owner's drawing may end this window: its picture is held for
    // this one paint.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

CDisplay::Entry* CDisplay::_Under(Entry* entry) {
    // A layered window without an owner (a pop-up over the live window)
    // lies over the plain window of this display that it covers most.
    RECT mine{};
    GetWindowRect(entry->handle, &mine);
    Entry* best = nullptr;
    long bestArea = 0;
    for (auto& other : m_entries) {
        Entry* candidate = other.second.get();
        if (candidate == entry || !candidate->shown ||
            (GetWindowLongPtrW(candidate->handle, GWL_EXSTYLE) & WS_EX_LAYERED) != 0) {
            continue;
        }
        RECT theirs{};
        GetWindowRect(candidate->handle, &theirs);
        const long width = std::min(mine.right, theirs.right) - std::max(mine.left, theirs.left);
        const long height = std::min(mine.bottom, theirs.bottom) - std::max(mine.top, theirs.top);
        if (width > 0 && height > 0 && width * height > bestArea) {
            best = candidate;
            bestArea = width * height;
        }
    }
    return best;
}

void CDisplay::UnderChanged(HWND child) {
    auto embedded = m_embedded.find(child);
    if (embedded == m_embedded.end() || embedded->second.top == nullptr) {
        return;
    }
    HWND top = embedded->second.top;
    RECT rc{};
    GetClientRect(child, &rc);
    POINT origin = ScreenOrigin(child);
    for (auto& other : m_entries) {
        Entry* over = other.second.get();
        if (over->owner != top || !over->shown || over->partial.right <= over->partial.left) {
            continue;
        }
        // The part of the layered window's soft pixels over the child.
        const POINT at = ScreenOrigin(over->handle);
        RECT under = {origin.x - at.x, origin.y - at.y, origin.x - at.x + rc.right,
                      origin.y - at.y + rc.bottom};
        const RECT both = {std::max(under.left, over->partial.left), std::max(under.top, over->partial.top),
                           std::min(under.right, over->partial.right),
                           std::min(under.bottom, over->partial.bottom)};
        if (both.right > both.left && both.bottom > both.top) {
            gtk_widget_queue_draw_area(over->window, both.left, both.top, both.right - both.left,
                                       both.bottom - both.top);
        }
    }
}

cairo_surface_t* CDisplay::_NewPicture(Entry* entry, int width, int height) {
    // Each frame sends the picture's changed part to the X server. In shared
    // memory the server reads it in place; a picture of our own would be
    // copied and written through the connection on every frame, which on a
    // busy machine holds the UI thread up behind the server.
    GdkWindow* window = entry->window != nullptr ? gtk_widget_get_window(entry->window) : nullptr;
    if (window != nullptr) {
        cairo_surface_t* shared =
            gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32, width, height, 1);
        if (shared != nullptr && cairo_surface_status(shared) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_get_type(shared) == CAIRO_SURFACE_TYPE_IMAGE &&
            cairo_image_surface_get_format(shared) == CAIRO_FORMAT_ARGB32) {
            return shared;
        }
        if (shared != nullptr) {
            cairo_surface_destroy(shared);
        }
    }
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

void CDisplay::_Paint(Entry* entry) {
    HWND handle = entry->handle;
    RECT client{};
    GetClientRect(handle, &client);
    const int width = ClampSide(client.right), height = ClampSide(client.bottom);
    if (entry->surface == nullptr || cairo_image_surface_get_width(entry->surface) != width ||
        cairo_image_surface_get_height(entry->surface) != height) {
        if (entry->surface != nullptr) {
            cairo_surface_destroy(entry->surface);
        }
        entry->surface = _NewPicture(entry, width, height);
        cairo_t* cr = cairo_create(entry->surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        entry->dirty = RECT{0, 0, width, height};
    }
    entry->invalid = false;
    entry->painting = true;
    CallWindow(handle, WM_PAINT, 0, 0);
    // The procedure may have destroyed the window (and its entry).
    if (Entry* still = _Find(handle)) {
        still->painting = false;
        if ((GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_LAYERED) != 0 && still->surface != nullptr) {
            // A layered window is cut to what it drew, so that the windows
            // under it show and take the clicks where it is transparent (no
            // compositor is needed for that).
            cairo_region_t* drawn = DrawnRegion(still->surface, &still->partial);
            // A new shape makes the X server expose what lies under the
            // window: it is set only when it changed (a tile's level bar
            // or clock repainted leaves it as it was).
            if (still->shape == nullptr || !cairo_region_equal(still->shape, drawn)) {
                gtk_widget_shape_combine_region(still->window, drawn);
                gtk_widget_input_shape_combine_region(still->window, drawn);
            }
            if (still->shape != nullptr) {
                cairo_region_destroy(still->shape);
            }
            still->shape = drawn;
        }
        ++still->paints;
        const RECT painted = still->dirty;
        still->dirty = RECT{0, 0, 0, 0};
        if (!still->invalid) {
            // Only the part painted goes to the screen again: a whole
            // window of a full screen is megabytes for the X server.
            if (IsEmptyRect(painted)) {
                gtk_widget_queue_draw(still->window);
            } else if (const RECT shown = OnScreenPart(handle, painted); !IsEmptyRect(shown)) {
                gtk_widget_queue_draw_area(still->window, shown.left, shown.top, shown.right - shown.left,
                                           shown.bottom - shown.top);
            }
        }
    }
}

bool CDisplay::BeginPaint(HWND handle, KesPaintSurface* surface) {
    if (surface == nullptr || !OnDisplayThread()) {
        return false;
    }
    Entry* entry = _Find(handle);
    if (entry == nullptr) {
        return false;
    }
    if (entry->surface == nullptr) {
        _Paint(entry);  // makes the surface, and paints through this very call
        entry = _Find(handle);
        if (entry == nullptr || entry->surface == nullptr) {
            return false;
        }
    }
    ReadyForPixels(entry->surface);
    surface->pixels = cairo_image_surface_get_data(entry->surface);
    surface->width = cairo_image_surface_get_width(entry->surface);
    surface->height = cairo_image_surface_get_height(entry->surface);
    surface->stride = cairo_image_surface_get_stride(entry->surface);
    surface->dirty =
        entry->dirty.right > entry->dirty.left ? entry->dirty : RECT{0, 0, surface->width, surface->height};
    return true;
}

void CDisplay::EndPaint(HWND handle) {
    if (!OnDisplayThread()) {
        return;
    }
    if (Entry* entry = _Find(handle); entry != nullptr && entry->surface != nullptr) {
        cairo_surface_mark_dirty(entry->surface);
        // Inside our own paint, that paint sends only the painted part to
        // the screen: a gif's frame is not a whole window of pixels again.
        if (!entry->painting) {
            gtk_widget_queue_draw(entry->window);
        }
    }
}

bool CDisplay::Pump() {
    if (!OnDisplayThread()) {
        return false;
    }
    if (!m_wakeFdTried) {
        // Once: without it the loop looks for GLib's work in turns.
        m_wakeFdTried = true;
        m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd.load() < 0) {
            Loglane::ErrorLog(
                "display: no wake-up descriptor (errno %d), the loop looks for GLib's work in turns", errno);
        }
    }
    GMainContext* main = g_main_context_default();
    const int64_t start = NowMs();
    bool more = false;
    bool dispatched = false;
    while (g_main_context_iteration(main, FALSE)) {
        dispatched = true;
        if (NowMs() - start >= kSliceMs) {
            more = true;
            break;
        }
    }
    m_glibFds.clear();
    m_glibDue = std::chrono::steady_clock::time_point::max();
    if (more) {
        m_glibDue = std::chrono::steady_clock::now();
        return dispatched;
    }
    if (!g_main_context_acquire(main)) {
        return dispatched;  // another thread runs the context: it wakes itself
    }
    int timeoutMs = -1;
    m_glibFds = QueryGLibWait(main, &timeoutMs);
    g_main_context_release(main);
    if (timeoutMs >= 0) {
        m_glibDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    return dispatched;
}

bool CDisplay::WaitForGLib(std::chrono::nanoseconds limit) {
    const int wakeFd = m_wakeFd.load();
    if (wakeFd < 0) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    Clock::time_point until = m_glibDue;
    if (limit.count() >= 0 && (until == Clock::time_point::max() || limit < until - now)) {
        until = now + limit;
    }
    timespec bound{};
    const timespec* timeout = nullptr;
    if (until != Clock::time_point::max()) {
        const int64_t ns =
            std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count());
        bound.tv_sec = static_cast<time_t>(ns / 1000000000);
        bound.tv_nsec = static_cast<long>(ns % 1000000000);
        timeout = &bound;
    }
    m_glibFds.push_back(pollfd{wakeFd, POLLIN, 0});
    int rc;
    do {
        rc = ppoll(m_glibFds.data(), m_glibFds.size(), timeout, nullptr);
    } while (rc < 0 && errno == EINTR);
    if (m_glibFds.back().revents != 0) {
        uint64_t count = 0;
        ssize_t got = read(wakeFd, &count, sizeof(count));
        (void)got;
    }
    m_glibFds.pop_back();
    return true;
}

void CDisplay::WakeGLibWait() {
    const int wakeFd = Instance().m_wakeFd.load();
    if (wakeFd >= 0) {
        uint64_t one = 1;
        ssize_t written = write(wakeFd, &one, sizeof(one));
        (void)written;
    }
}

bool CDisplay::Snapshot(HWND handle, std::vector<uint8_t>* rgba, int* width, int* height, uint64_t* paints) {
    if (!OnDisplayThread()) {
        return false;
    }
    Entry* entry = _Find(handle);
    if (entry == nullptr || entry->surface == nullptr) {
        return false;
    }
    ReadyForPixels(entry->surface);
    const int w = cairo_image_surface_get_width(entry->surface),
              h = cairo_image_surface_get_height(entry->surface);
    const int stride = cairo_image_surface_get_stride(entry->surface);
    const uint8_t* data = cairo_image_surface_get_data(entry->surface);
    rgba->resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint8_t* out = rgba->data() + (size_t(y) * w + x) * 4;
            for (int k = 0; k < 3; ++k) {
                const uint32_t c = (p >> (16 - 8 * k)) & 0xFF;
                out[k] = static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a));
            }
            out[3] = static_cast<uint8_t>(a);
        }
    }
    *width = w;
    *height = h;
    if (paints != nullptr) {
        *paints = entry->paints;
    }
    return true;
}

bool CDisplay::PictureSharedForTesting(HWND handle) {
    if (!OnDisplayThread()) {
        return false;
    }
    Entry* entry = _Find(handle);
    return entry != nullptr && entry->surface != nullptr && SharedWithServer(entry->surface);
}

uint64_t CDisplay::PaintCount(HWND handle) {
    if (!OnDisplayThread()) {
        return 0;
    }
    Entry* entry = _Find(handle);
    return entry != nullptr ? entry->paints : 0;
}

unsigned long CDisplay::XWindowOf(HWND handle) {
    if (!OnDisplayThread()) {
        return 0;
    }
    Entry* entry = _Find(handle);
    if (entry == nullptr || !entry->shown || gtk_widget_get_window(entry->window) == nullptr) {
        return 0;
    }
    return gdk_x11_window_get_xid(gtk_widget_get_window(entry->window));
}

}  // namespace KesWin32

using KesWin32::CDisplay;

BOOL KesIsDrawnMode() {
    return CDisplay::Wanted() ? TRUE : FALSE;
}

BOOL KesBeginPaintSurface(HWND window, KesPaintSurface* surface) {
    return CDisplay::Instance().BeginPaint(window, surface) ? TRUE : FALSE;
}

void KesEndPaintSurface(HWND window) {
    CDisplay::Instance().EndPaint(window);
}

BOOL KesLoopDispatchesGLib() {
    return CDisplay::OnDisplayThread() ? TRUE : FALSE;
}

BOOL KesEmbedChildWidget(HWND child, void* widget) {
    return CDisplay::Instance().Embed(child, widget) ? TRUE : FALSE;
}

void KesReleaseChildWidget(HWND child) {
    CDisplay::Instance().Release(child);
}

void KesChildWidgetChanged(HWND child) {
    if (CDisplay::OnDisplayThread()) {
        CDisplay::Instance().UnderChanged(child);
    }
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    CDisplay::Instance().Invalidate(window, rect);
    return TRUE;
}
