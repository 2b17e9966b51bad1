#include "CVideoRenderTarget.h"

#include <gtk/gtk.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "KesWinDisplay.h"
#include "Loglane.h"

namespace KesVideo {

namespace {

// Far above any camera or screen frame the SDKs send.
constexpr int kMaxSide = 8192;
// A sender of bad frames fills the log with one line a second at most.
constexpr int64_t kDropLogGapMs = 1000;
// While a window draws, its counts are logged this often: what another
// process (a lesson test, a person reading the log) knows of its drawing.
constexpr int64_t kCountLogGapMs = 5000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One window's render state. The picture buffers are cairo's RGB24: a
// 32-bit 0x00RRGGBB per pixel, rows of width * 4 bytes.
struct Target {
    const void* window = nullptr;
    EVideoScale scale = VIDEO_SCALE_CROP;
    VideoTargetStats stats;
    int64_t lastDropLog = 0;
    uint64_t droppedSinceLog = 0;
    // Whether the window showed at the last frame. A new target counts as
    // showing: one whose first frames find its window hidden says it draws
    // nothing, as one hidden later does.
    bool showing = true;
    int64_t lastCountLog = 0;
    uint64_t drawnAtCountLog = 0;
    // The newest converted frame, waiting for the window's thread.
    std::vector<uint32_t> pending;
    int pendingWidth = 0;
    int pendingHeight = 0;
    bool hasPending = false;
    bool drawQueued = false;  // an idle call to the window's thread is on its way
    // Display thread only: the frame on the screen and the widget that shows it.
    std::vector<uint32_t> current;
    int currentWidth = 0;
    int currentHeight = 0;
    GtkWidget* widget = nullptr;
};

class Targets {
public:
    std::mutex lock;
    std::condition_variable changed;
    std::map<const void*, std::shared_ptr<Target>> targets;

    std::shared_ptr<Target> Get(const void* window) {
        std::shared_ptr<Target>& target = targets[window];
        if (!target) {
            target = std::make_shared<Target>();
            target->window = window;
        }
        return target;
    }
};

// Frames arrive on SDK threads until the process ends: never destroyed.
Targets& AllTargets() {
    static Targets* targets = new Targets();
    return *targets;
}

// Where the window shows nothing, nothing is converted or drawn.
bool Showing(HWND window) {
    if (!IsWindow(window) || !IsWindowVisible(window)) {
        return false;
    }
    for (HWND walk = window; walk != nullptr; walk = GetParent(walk)) {
        if (IsIconic(walk)) {
            return false;
        }
    }
    return true;
}

bool Valid(const VideoFrameRef& frame, const char** why) {
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0 || frame.width > kMaxSide ||
        frame.height > kMaxSide) {
        *why = "size";
        return false;
    }
    int bytes = 0;
    switch (frame.pixels) {
        case VIDEO_PIXELS_RGB24:
            bytes = 3;
            break;
        case VIDEO_PIXELS_BGRX32:
            bytes = 4;
            break;
        default:
            *why = "format";
            return false;
    }
    const size_t row = static_cast<size_t>(frame.width) * bytes;
    if (frame.stride < 0 || static_cast<size_t>(frame.stride) < row) {
        *why = "stride";
        return false;
    }
    if (frame.size < static_cast<size_t>(frame.stride) * (frame.height - 1) + row) {
        *why = "size";
        return false;
    }
    return true;
}

void Convert(const VideoFrameRef& frame, std::vector<uint32_t>& out) {
    out.resize(static_cast<size_t>(frame.width) * frame.height);
    uint32_t* to = out.data();
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* from = frame.data + static_cast<size_t>(y) * frame.stride;
        if (frame.pixels == VIDEO_PIXELS_RGB24) {
            for (int x = 0; x < frame.width; ++x, from += 3) {
                *to++ = (uint32_t(from[0]) << 16) | (uint32_t(from[1]) << 8) | from[2];
            }
        } else {
            for (int x = 0; x < frame.width; ++x, from += 4) {
                *to++ = (uint32_t(from[2]) << 16) | (uint32_t(from[1]) << 8) | from[0];
            }
        }
    }
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* target = static_cast<Target*>(data);
    Targets& all = AllTargets();
    bool fresh = false;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        if (target->hasPending) {
            target->current.swap(target->pending);
            target->currentWidth = target->pendingWidth;
            target->currentHeight = target->pendingHeight;
            target->hasPending = false;
            fresh = true;
        }
    }
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    if (target->current.empty() || width <= 0 || height <= 0) {
        return TRUE;
    }
    const int frameWidth = target->currentWidth, frameHeight = target->currentHeight;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target->current.data()),
                                            CAIRO_FORMAT_RGB24, frameWidth, frameHeight, frameWidth * 4);
    EVideoScale scale;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        scale = target->scale;
    }
    const double sx = double(width) / frameWidth, sy = double(height) / frameHeight;
    const double factor = scale == VIDEO_SCALE_FIT ? std::min(sx, sy) : std::max(sx, sy);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_translate(cr, (width - frameWidth * factor) / 2, (height - frameHeight * factor) / 2);
    cairo_scale(cr, factor, factor);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, frameWidth, frameHeight);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
    if (fresh) {
        {
            std::lock_guard<std::mutex> guard(all.lock);
            ++target->stats.drawn;
            target->stats.width = frameWidth;
            target->stats.height = frameHeight;
        }
        all.changed.notify_all();
        // Pictures laid over the video (a reward's animation, a tile's name)
        // that are partly clear show the new frame through.
        KesChildWidgetChanged(static_cast<HWND>(const_cast<void*>(target->window)));
    }
    return TRUE;
}

// The window is gone: its widget and frames go with it.
void Forget(const std::shared_ptr<Target>& target) {
    Targets& all = AllTargets();
    GtkWidget* widget = nullptr;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        // The counts stay for whoever reads them; the pictures go.
        target->pending.clear();
        target->pending.shrink_to_fit();
        target->hasPending = false;
        widget = target->widget;
        target->widget = nullptr;
    }
    if (widget != nullptr) {
        g_signal_handlers_disconnect_by_data(widget, target.get());
        if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
            gtk_container_remove(GTK_CONTAINER(parent), widget);
        }
        g_object_unref(widget);
    }
    target->current.clear();
}

// On the display thread: the window's widget shows the new frame at the
// next frame of the display.
gboolean OnFrameReady(gpointer data) {
    Targets& all = AllTargets();
    std::shared_ptr<Target> target;
    {
        // The handle was made under this lock on the SDK's thread: read
        // under it, the hand-over through GLib is ordered for every checker.
        std::lock_guard<std::mutex> guard(all.lock);
        target = *static_cast<std::shared_ptr<Target>*>(data);
        target->drawQueued = false;
    }
    HWND window = static_cast<HWND>(const_cast<void*>(target->window));
    if (!IsWindow(window)) {
        Forget(target);
        return G_SOURCE_REMOVE;
    }
    if (target->widget == nullptr) {
        GtkWidget* widget = gtk_drawing_area_new();
        g_object_ref_sink(widget);
        g_signal_connect(widget, "draw", G_CALLBACK(OnDraw), target.get());
        if (!KesEmbedChildWidget(window, widget)) {
            // Not a window on this display: headless for good.
            g_object_unref(widget);
            std::lock_guard<std::mutex> guard(all.lock);
            target->hasPending = false;
            return G_SOURCE_REMOVE;
        }
        std::lock_guard<std::mutex> guard(all.lock);
        target->widget = widget;
    }
    gtk_widget_queue_draw(target->widget);
    return G_SOURCE_REMOVE;
}

void FreeQueued(gpointer data) {
    delete static_cast<std::shared_ptr<Target>*>(data);
}

// Under the targets' lock, at a frame: a window that stops showing or shows
// again says so with its counts, and one that draws says how much now and
// then.
void LogCounts(Target& target, bool showing) {
    const auto drawn = static_cast<unsigned long long>(target.stats.drawn);
    const auto received = static_cast<unsigned long long>(target.stats.received);
    if (target.showing != showing) {
        Loglane::InfoLog(
            showing ? "video: window %p draws again (%llu of %llu frames drawn)"
                    : "video: window %p stops drawing, hidden or minimised (%llu of %llu frames drawn)",
            target.window, drawn, received);
    }
    target.showing = showing;
    const int64_t now = NowMs();
    if (showing && target.stats.drawn != target.drawnAtCountLog &&
        now - target.lastCountLog >= kCountLogGapMs) {
        target.lastCountLog = now;
        target.drawnAtCountLog = target.stats.drawn;
        Loglane::InfoLog("video: window %p drew %llu of %llu frames", target.window, drawn, received);
    }
}

void LogDrops(const void* window, const char* why, uint64_t count) {
    Loglane::ErrorLog("video: %llu bad frame(s) for window %p dropped (%s does not match)",
                      static_cast<unsigned long long>(count), window, why);
}

}  // namespace

void CVideoRenderTarget::SetScale(const void* window, EVideoScale scale) {
    if (window == nullptr) {
        return;
    }
    Targets& all = AllTargets();
    std::lock_guard<std::mutex> guard(all.lock);
    all.Get(window)->scale = scale == VIDEO_SCALE_FIT ? VIDEO_SCALE_FIT : VIDEO_SCALE_CROP;
}

void CVideoRenderTarget::Deliver(const void* window, const VideoFrameRef& frame) {
    if (window == nullptr) {
        return;
    }
    Targets& all = AllTargets();
    std::shared_ptr<Target> target;
    const char* why = nullptr;
    const bool valid = Valid(frame, &why);
    {
        std::lock_guard<std::mutex> guard(all.lock);
        target = all.Get(window);
        ++target->stats.received;
        if (!valid) {
            ++target->stats.dropped;
            ++target->droppedSinceLog;
            const int64_t now = NowMs();
            if (now - target->lastDropLog >= kDropLogGapMs) {
                target->lastDropLog = now;
                LogDrops(window, why, target->droppedSinceLog);
                target->droppedSinceLog = 0;
            }
        }
    }
    all.changed.notify_all();
    HWND handle = static_cast<HWND>(const_cast<void*>(window));
    if (!valid || !KesIsDrawnMode()) {
        return;
    }
    const bool showing = Showing(handle);
    // The conversion happens here, on the SDK's thread, into the buffer the
    // window's thread gave back last time.
    std::vector<uint32_t> pixels;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        LogCounts(*target, showing);
        if (showing) {
            pixels.swap(target->pending);
        } else {
            // A frame still waiting for the display is not drawn once the
            // window has said it stops drawing.
            target->hasPending = false;
        }
    }
    if (!showing) {
        return;
    }
    Convert(frame, pixels);
    std::shared_ptr<Target>* queued = nullptr;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        target->pending.swap(pixels);
        target->pendingWidth = frame.width;
        target->pendingHeight = frame.height;
        target->hasPending = true;
        if (!target->drawQueued) {
            queued = new std::shared_ptr<Target>(target);
        }
        target->drawQueued = true;
    }
    if (queued != nullptr) {
        g_idle_add_full(G_PRIORITY_DEFAULT, OnFrameReady, queued, FreeQueued);
        // GLib wakes a context on a new source only while a thread owns it;
        // the window thread's loop waits outside it, so it is woken here, or
        // the frame would wait for the loop's next message.
        g_main_context_wakeup(nullptr);
    }
}

VideoTargetStats CVideoRenderTarget::Stats(const void* window) {
    Targets& all = AllTargets();
    std::lock_guard<std::mutex> guard(all.lock);
    auto found = all.targets.find(window);
    return found != all.targets.end() ? found->second->stats : VideoTargetStats();
}

bool CVideoRenderTarget::WaitFor(const void* window, const std::function<bool(const VideoTargetStats&)>& done,
                                 int boundMs) {
    Targets& all = AllTargets();
    std::unique_lock<std::mutex> guard(all.lock);
    return all.changed.wait_for(guard, std::chrono::milliseconds(boundMs), [&] {
        auto found = all.targets.find(window);
        return done(found != all.targets.end() ? found->second->stats : VideoTargetStats());
    });
}

}  // namespace KesVideo
