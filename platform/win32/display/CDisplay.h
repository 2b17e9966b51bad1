// The drawn mode: the X display (through GTK 3) and one GtkWindow for each
// shown top-level window of the display thread: the process's main thread,
// once it shows a top-level window. GTK is used on that thread only, so the
// windows of other threads stay headless. Every member runs on
// the display thread except where said.
#pragma once

#include <windows.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace KesWin32 {

class CThreadQueue;

// The window manager moved or sized a top-level window: its Win32 rectangle
// takes the place, and it gets WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE as
// on Windows, without asking the X window again (user/WindowState.cpp).
void PlaceFromScreen(HWND handle, const RECT& place);

class CDisplay {
public:
    static CDisplay& Instance();

    // Whether drawn mode was asked for: DISPLAY set and KES_HEADLESS not 1
    // (read once), and the display not lost. Any thread.
    static bool Wanted();
    // Whether the calling thread is the display thread. Any thread.
    static bool OnDisplayThread();

    // The window's state changed (shown, hidden, moved, sized, retitled,
    // owned, enabled): its X window follows. Any thread; only the display
    // thread's (or the first shown) top-level windows are acted on.
    void Follow(HWND handle);
    // The window is being destroyed.
    void Forget(HWND handle);
    void Invalidate(HWND handle, const RECT* rect);
    // Paints now when something is invalid (UpdateWindow).
    void UpdateNow(HWND handle);
    // A layered window's part outside its shape is to be painted: paints
    // what is invalid (from an idle call of the display thread).
    void PaintSoon(HWND handle);
    // The X server asks for the window's pixels: paints what is invalid,
    // then copies its picture.
    void DrawOnScreen(HWND handle, cairo_t* cr);

    // Called by the message loop of every thread before it looks for a
    // message: on the display thread, dispatches GLib's pending work and
    // notes what GLib waits for next (see WaitForGLib). True when some work
    // was dispatched.
    bool Pump();
    // The display thread's sleep between two messages: waits until GLib has
    // work (one of the descriptors noted at the last Pump is ready, or its
    // next time-out comes), WakeGLibWait is called, or `limit` passes
    // (negative: no limit). The thread itself is woken by the descriptor, as
    // in a plain GLib loop: no other thread stands between. False at once
    // when it cannot wait so (no wake-up descriptor could be made).
    bool WaitForGLib(std::chrono::nanoseconds limit);
    // Ends the display thread's WaitForGLib now, or its next one at once
    // (after its first Pump). Any thread.
    static void WakeGLibWait();

    // The X server reports the window's place (GTK's configure event): a
    // place the window manager chose is fed back to the Win32 rectangle.
    void Configured(HWND handle, int width, int height);
    // A place asked of the X window and never confirmed: what the X server
    // shows now is taken.
    void Settle(HWND handle);
    // Z-order: above or below all, or right below `insertAfter` (SetWindowPos's
    // HWND_TOP, HWND_BOTTOM or a window); what the window owns stays above it.
    void Restack(HWND handle, HWND insertAfter);
    // Brought to the front and given the keyboard (SetForegroundWindow).
    void Present(HWND handle);

    bool BeginPaint(HWND handle, KesPaintSurface* surface);
    void EndPaint(HWND handle);

    // The window's last drawn picture as RGBA8 (straight alpha) and the
    // number of paints so far; false when it is not shown on the display.
    bool Snapshot(HWND handle, std::vector<uint8_t>* rgba, int* width, int* height, uint64_t* paints);
    uint64_t PaintCount(HWND handle);
    // True when the window's picture lies in memory shared with the X
    // server, which reads each frame from it in place.
    bool PictureSharedForTesting(HWND handle);
    // The X window of a shown window (0 when none), for tests that send real
    // input through the X server.
    unsigned long XWindowOf(HWND handle);

    // A platform widget standing for a child window, placed in its
    // top-level window (see KesEmbedChildWidget).
    bool Embed(HWND child, void* widget);
    void Release(HWND child);
    // The embedded widget of `child` shows a new picture: the soft parts of
    // the layered windows over it are blended again.
    void UnderChanged(HWND child);
    // Tests: the top-level window the child's widget sits in, its place in
    // that window's client area, and whether it shows.
    bool EmbeddedPlaceForTesting(HWND child, HWND* top, RECT* rc, bool* visible);

    struct Entry;

private:
    CDisplay() = default;
    bool _Open();
    Entry* _Find(HWND handle);
    Entry* _Create(HWND handle);
    void _Paint(Entry* entry);
    // A new picture of the window's size (white is painted by the caller).
    cairo_surface_t* _NewPicture(Entry* entry, int width, int height);
    void _BlendOverOwner(Entry* entry, cairo_t* cr);
    Entry* _Under(Entry* entry);
    void _TakePlace(Entry* entry, const RECT& seen);
    // Puts the embedded widget of `child` where its window is now (or takes
    // it off the screen while its top-level window is not shown).
    void _PlaceChild(HWND child);
    void _PlaceChildren();

    struct Embedded {
        void* widget = nullptr;  // GtkWidget*, one reference held
        HWND top = nullptr;      // the top-level window it sits in now
    };

    std::atomic<unsigned long> m_thread{0};
    bool m_opened = false;
    bool m_failed = false;
    std::map<HWND, std::unique_ptr<Entry>> m_entries;
    std::map<HWND, Embedded> m_embedded;
    // What GLib waits for next, noted at the last Pump: its descriptors and
    // when its next time-out comes (steady clock; max: none).
    std::vector<pollfd> m_glibFds;
    std::chrono::steady_clock::time_point m_glibDue = std::chrono::steady_clock::time_point::max();
    // An eventfd that WakeGLibWait writes and WaitForGLib waits on beside
    // GLib's descriptors; made at the first Pump.
    std::atomic<int> m_wakeFd{-1};
    bool m_wakeFdTried = false;  // display thread only
};

}  // namespace KesWin32
