// The screen-capture module: one per process, a thread of its own while a
// capture runs (joined at stop), paced by KesClock. Each frame is the
// target's synthetic desktop picture converted to the set pixel format.
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KesClock.h"
#include "KesWinUser.h"
#include "MachineFacts.h"
#include "VideoFrames.h"
#include "ZegoScreenCapture.h"

namespace {

// Runs a timed loop that draws the target area, converts the picture and hands it to a registered
// notify function. The setters only store values under m_lock, and the capture thread copies them
// once per frame, so they may be changed while a capture runs. Start needs a prior Init and
// creates the thread; Stop wakes it and waits for it. The lock is never held while the notify
// function runs, so that function may call back into this class.
class CCaptureModule {
public:
    static CCaptureModule& Instance() {
        static CCaptureModule module;
        return module;
    }

    // A null or empty folder keeps the earlier path, while the level is stored either way. Until a
    // folder has been given, Log drops its lines.
    void SetLog(int level, const char* folder) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_logLevel = level;
        if (folder != nullptr && folder[0] != '\0') {
            m_logPath = (std::filesystem::path(folder) / "ZegoScreenCapture.log").string();
        }
    }
    // The path is copied under the lock and the file written outside it, so a slow disk does not
    // hold up the capture thread. The file is opened for appending and closed again for each line.
    void Log(const std::string& line) {
        std::string path;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            path = m_logPath;
        }
        if (!path.empty()) {
            std::ofstream(path, std::ios::app) << line << "\n";
        }
    }
    // Both values change under one lock, so a frame never pairs a new function with old user data.
    // A frame already under way may still call the old pair after this returns, so the old user
    // data must stay valid until then. Null turns delivery off.
    void SetNotify(zego_screencapture_captured_frame_available_notify_func notify, void* user) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_notify = notify;
        m_user = user;
    }
    int Init() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_initialized = true;
        return 1;
    }
    int Uninit() {
        // Must come before taking the lock: Stop locks the same non-recursive mutex, and the
        // thread it waits for needs it too. The target is reset below, but rate, format and notify
        // function survive to the next Init.
        Stop();
        std::lock_guard<std::mutex> guard(m_lock);
        m_initialized = false;
        m_window = nullptr;
        m_hasRect = false;
        return 1;
    }
    // The lower bound also protects _Run, which divides by this value. A new rate applies from the
    // next frame that reads it.
    int SetFps(int fps) {
        if (fps < 1 || fps > 30) {
            return 0;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_fps = fps;
        return 1;
    }
    // Only the two layouts that _Convert can write are accepted: 4 for packed four-byte pixels, 1
    // for three separate planes.
    int SetFormat(int format) {
        if (format != 1 && format != 4) {
            return 0;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_format = format;
        return 1;
    }
    void SetCursor(int visible) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cursor = visible != 0;
    }
    void SetClickAnimation(int enable) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_clickAnimation = enable != 0;
    }
    // Drops any set rectangle, so a null window means the whole screen.
    int SetWindow(void* window) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = static_cast<HWND>(window);
        m_hasRect = false;
        return 1;
    }
    int SetRect(int left, int top, int width, int height) {
        if (width <= 0 || height <= 0) {
            return 0;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = nullptr;
        m_hasRect = true;
        // Stored as edges, not as a size: left 100, top 50, 640 by 480 becomes {100, 50, 740,
        // 530}. The window is cleared above because _Target looks at it first.
        m_rect = {left, top, left + width, top + height};
        return 1;
    }
    int Start() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_initialized) {
            return 0;
        }
        // A second start succeeds without a second thread. Assigning over a std::thread that is
        // still joinable would end the process.
        if (m_running) {
            return 1;
        }
        m_running = true;
        m_stop = false;
        m_thread = std::thread(&CCaptureModule::_Run, this);
        return 1;
    }
    void Stop() {
        std::thread thread;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_running) {
                return;
            }
            m_stop = true;
            m_running = false;
            // The handle is moved out under the lock, so just one caller gets to join it. The join
            // itself waits until the lock is free, since _Run needs the lock to see m_stop.
            thread = std::move(m_thread);
        }
        m_changed.notify_all();
        // A thread cannot join itself, which is what would happen when the notify function calls
        // stop.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
            thread.join();
        } else if (thread.joinable()) {
            thread.detach();  // stopped from its own notification: it ends by itself
        }
    }

private:
    CCaptureModule() = default;
    // Destroying a joinable std::thread would terminate the process, so a running capture is ended
    // first.
    ~CCaptureModule() { Stop(); }

    // The target's rectangle now: the window's, the set rectangle, or the
    // whole screen.
    RECT _Target() {
        RECT rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        std::lock_guard<std::mutex> guard(m_lock);
        // A window that is gone or has no area falls back to the whole screen.
        if (m_window != nullptr) {
            RECT window;
            if (GetWindowRect(m_window, &window) && window.right > window.left &&
                window.bottom > window.top) {
                rect = window;
            }
        } else if (m_hasRect) {
            rect = m_rect;
        }
        return rect;
    }

    void _Run() {
        std::vector<char> buffer;
        uint64_t next = KesClock::NowMs();
        while (true) {
            // Read again for each frame, so the capture follows a window that moves or changes
            // size, and the frame size may differ from one call to the next.
            RECT rect = _Target();
            int width = rect.right - rect.left, height = rect.bottom - rect.top;
            KesRtcNet::Picture picture =
                KesRtcNet::DrawScreenPicture(width, height, rect.left, rect.top, width, height, 0);
            ZegoScreenCaptureVideoCaptureFormat format;
            // Strides of planes that the chosen format does not use stay zero.
            memset(&format, 0, sizeof(format));
            format.width = width;
            format.height = height;
            zego_screencapture_captured_frame_available_notify_func notify;
            void* user;
            int fps;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                format.video_pixel_format = m_format;
                notify = m_notify;
                user = m_user;
                fps = m_fps;
            }
            _Convert(picture, format, buffer);
            // The buffer is reused for the next frame, so the receiver must copy whatever it wants
            // to keep before returning.
            if (notify != nullptr) {
                notify(buffer.data(), static_cast<uint32_t>(buffer.size()), &format, KesClock::NowMs(), 1000,
                       user);
            }
            // Counted from the previous due time, not from now, so drawing and converting do not
            // slow the rate. The division drops fractions: 15 frames per second gives 66 ms, 30
            // gives 33 ms.
            next += 1000 / fps;
            std::unique_lock<std::mutex> guard(m_lock);
            uint64_t now = KesClock::NowMs();
            // After a slow frame the schedule restarts from now instead of catching up in a burst:
            // due 1066 at time 1100 becomes 1100, a wait of zero. Without this the unsigned
            // subtraction below would wrap to a huge wait.
            if (next < now) {
                next = now;
            }
            // The condition is checked before sleeping, so a stop made during the notify call is
            // not missed. A timeout returns false and leads to the next frame.
            if (m_changed.wait_for(guard, KesClock::ToReal(next - now), [this] { return m_stop; })) {
                return;
            }
        }
    }

    static void _Convert(const KesRtcNet::Picture& picture, ZegoScreenCaptureVideoCaptureFormat& format,
                         std::vector<char>& buffer) {
        int width = picture.width, height = picture.height;
        if (format.video_pixel_format == 4) {
            format.strides[0] = width * 4;
            buffer.resize(static_cast<size_t>(width) * height * 4);
            for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
                // The source holds red, green, blue; the output wants blue first, then an opaque
                // fourth byte.
                buffer[i * 4] = static_cast<char>(picture.rgb[i * 3 + 2]);
                buffer[i * 4 + 1] = static_cast<char>(picture.rgb[i * 3 + 1]);
                buffer[i * 4 + 2] = static_cast<char>(picture.rgb[i * 3]);
                buffer[i * 4 + 3] = static_cast<char>(0xFF);
            }
            return;
        }
        // Rounded up so that an odd last column or row still gets a colour sample. A 5 by 3
        // picture has 15 luma bytes and two 3 by 2 chroma planes, 27 bytes in all, with U starting
        // at 15 and V at 21.
        int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        format.strides[0] = width;
        format.strides[1] = chromaWidth;
        format.strides[2] = chromaWidth;
        buffer.assign(
            static_cast<size_t>(width) * height + static_cast<size_t>(chromaWidth) * chromaHeight * 2, 0);
        uint8_t* planeY = reinterpret_cast<uint8_t*>(buffer.data());
        uint8_t* planeU = planeY + static_cast<size_t>(width) * height;
        uint8_t* planeV = planeU + static_cast<size_t>(chromaWidth) * chromaHeight;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
                int r = pixel[0], g = pixel[1], b = pixel[2];
                // Integer BT.601 in limited range: black gives 16, and white gives (56100 + 128)
                // >> 8 = 219, plus 16 = 235.
                planeY[static_cast<size_t>(y) * width + x] =
                    static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
                // Each 2 by 2 block takes its colour from its top left pixel, with no averaging.
                // The weights of each chroma formula sum to zero, so any grey gives 128.
                if ((x & 1) == 0 && (y & 1) == 0) {
                    size_t c = static_cast<size_t>(y / 2) * chromaWidth + x / 2;
                    planeU[c] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                    planeV[c] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
                }
            }
        }
    }

    // Guards the fields below. It is released for drawing, converting, notifying and joining.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_logPath;
    int m_logLevel = 0;
    zego_screencapture_captured_frame_available_notify_func m_notify = nullptr;
    void* m_user = nullptr;
    bool m_initialized = false;
    int m_fps = 15;
    int m_format = 4;
    bool m_cursor = true;
    bool m_clickAnimation = false;
    HWND m_window = nullptr;
    bool m_hasRect = false;
    RECT m_rect = {0, 0, 0, 0};
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

CCaptureModule& Module() {
    return CCaptureModule::Instance();
}

}  // namespace

// The folder is set first, so this line already goes to the new file.
void zego_screencapture_set_log_level(int level, const char* folder) {
    Module().SetLog(level, folder);
    Module().Log("set_log_level(" + std::to_string(level) + ")");
}

void zego_screencapture_reg_captured_frame_available_notify(
    zego_screencapture_captured_frame_available_notify_func notify, void* userData) {
    Module().SetNotify(notify, userData);
}

int zego_screencapture_init() {
    Module().Log("init()");
    return Module().Init();
}

int zego_screencapture_uninit() {
    Module().Log("uninit()");
    return Module().Uninit();
}

int zego_screencapture_set_fps(int fps) {
    Module().Log("set_fps(" + std::to_string(fps) + ")");
    return Module().SetFps(fps);
}

void zego_screencapture_set_cursor_visible(int visible) {
    Module().Log("set_cursor_visible(" + std::to_string(visible) + ")");
    Module().SetCursor(visible);
}

void zego_screencapture_enable_click_animation(int enable) {
    Module().Log("enable_click_animation(" + std::to_string(enable) + ")");
    Module().SetClickAnimation(enable);
}

int zego_screencapture_set_capture_video_pixel_format(int format) {
    Module().Log("set_capture_video_pixel_format(" + std::to_string(format) + ")");
    return Module().SetFormat(format);
}

int zego_screencapture_set_target_window(void* window) {
    Module().Log("set_target_window()");
    return Module().SetWindow(window);
}

int zego_screencapture_set_target_rect(const char* screen, int left, int top, int width, int height) {
    // A null screen name is replaced because building a std::string from null is undefined. The
    // name is only logged; the rectangle alone selects the area.
    Module().Log("set_target_rect(" + std::string(screen != nullptr ? screen : "") + ", " +
                 std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(width) + ", " +
                 std::to_string(height) + ")");
    return Module().SetRect(left, top, width, height);
}

int zego_screencapture_start_capture() {
    Module().Log("start_capture()");
    return Module().Start();
}

// Once this returns no more frames arrive, unless it is called from the notify function itself,
// where that call still has to finish.
void zego_screencapture_stop_capture() {
    Module().Log("stop_capture()");
    Module().Stop();
}
