// What the helper's process tests play: the helper itself as a real process
// (its log read from its standard error), the homework client's window in
// this process, a participant of the extra channel through the media SDK,
// and the WM_COPYDATA payloads the homework client sends.
#pragma once

#include <windows.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CAgoraEventLog.h"
#include "CChildProcess.h"
#include "CProgramRun.h"
#include "CRenderSinks.h"
#include "CRunFolder.h"
#include "IAgoraRtcEngine.h"

namespace MultiRtcTest {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;
// The helper's clock runs this much faster: its one-second heartbeat comes
// every 250 ms.
constexpr const char* kClockScale = "4";
constexpr const char* kAppId = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";

// A folder of the test's own for the helper's logs, home, registry and
// per-user runtime folder (its instance mutex), with the program linked in.
class CRunFolder : public kestest::CRunFolder {
public:
    CRunFolder() : kestest::CRunFolder("kes-multirtc") {}
};

// The helper, its log read from its standard error.
using kestest::CProgramRun;

// The homework client's file name in this test: the helper looks it up among
// all the user's processes, and another run of these tests beside this one
// has a homework client of its own.
inline std::string HomeworkFileName() {
    return "TarvoLive_t" + std::to_string(getpid());
}

// Starts the helper `program` in `folder`, meeting the channel's peers at
// `brokerAddress`.
inline bool StartHelperIn(CProgramRun& helper, const std::string& program, const CRunFolder& folder,
                          const std::string& brokerAddress) {
    std::vector<std::string> env = folder.Env();
    env.push_back("KES_RTCNET_ADDRESS=" + brokerAddress);
    env.push_back(std::string("KES_CLOCK_SCALE=") + kClockScale);
    env.push_back(std::string("KES_MultiRtcAppId=") + kAppId);
    env.push_back("KES_WIN32_FILE_NAMES=TarvoLive.exe=" + HomeworkFileName());
    kestest::InheritEnv(env, {"KES_WIN32_BUS_DIR"});
    return helper.Start(program, {}, std::move(env));
}

// The homework client's main window ("SOUIHOST" titled "TARVO_LIVE") on a
// thread of its own, recording every WM_COPYDATA with its sender process.
class CPeerWindow {
public:
    struct Copy {
        ULONG_PTR code;
        DWORD senderPid;
    };

    // `onCopy` is called on the window's thread as each copy arrives, before
    // it is recorded.
    explicit CPeerWindow(std::function<void(const Copy&)> onCopy = nullptr) : m_onCopy(std::move(onCopy)) {
        m_thread = std::thread([this] { _Run(); });
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_started; });
    }
    ~CPeerWindow() { Close(); }

    HWND Window() const { return m_window; }

    // Destroys the window and ends its thread.
    void Close() {
        if (m_thread.joinable()) {
            PostMessageW(m_window, WM_CLOSE, 0, 0);
            m_thread.join();
        }
    }

    // Waits until `count` copies of `code` have come in all.
    bool WaitCount(ULONG_PTR code, int count, int timeoutMs = kWaitMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return _CountLocked(code) >= count; });
    }
    int Count(ULONG_PTR code) {
        std::lock_guard<std::mutex> guard(m_lock);
        return _CountLocked(code);
    }
    std::vector<Copy> Copies() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_copies;
    }

private:
    static LRESULT CALLBACK _Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CPeerWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (message == WM_COPYDATA && self != nullptr) {
            Copy copy{reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData, 0};
            GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), &copy.senderPid);
            if (self->m_onCopy) {
                self->m_onCopy(copy);
            }
            std::lock_guard<std::mutex> guard(self->m_lock);
            self->m_copies.push_back(copy);
            self->m_changed.notify_all();
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }

    void _Run() {
        static const bool registered = [] {
            WNDCLASSEXW wndClass{};
            wndClass.cbSize = sizeof(wndClass);
            wndClass.lpfnWndProc = _Proc;
            wndClass.lpszClassName = L"SOUIHOST";
            return RegisterClassExW(&wndClass) != 0;
        }();
        HWND window = registered
                          ? CreateWindowExW(0, L"SOUIHOST", L"TARVO_LIVE", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                            0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr)
                          : nullptr;
        if (window != nullptr) {
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_window = window;
            m_started = true;
        }
        m_changed.notify_all();
        MSG msg;
        while (window != nullptr && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }

    int _CountLocked(ULONG_PTR code) const {
        int count = 0;
        for (const Copy& copy : m_copies) {
            count += copy.code == code ? 1 : 0;
        }
        return count;
    }

    const std::function<void(const Copy&)> m_onCopy;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_started = false;
    HWND m_window = nullptr;
    std::vector<Copy> m_copies;
    std::thread m_thread;
};

// A participant of the extra channel, joined through the media SDK in this
// process (audience: it publishes nothing), watching what the helper's uid
// publishes into a view of its own.
class CParticipant {
public:
    CParticipant(const std::string& channel, unsigned int uid, const std::string& token,
                 unsigned int watchedUid) {
        m_uid = uid;
        // The view's record may be left from an earlier participant at the
        // same address.
        KesRtcNet::CRenderSinks::Instance().Clear(View());
        m_engine = createAgoraRtcEngine();
        agora::rtc::RtcEngineContext context;
        context.eventHandler = &log;
        context.appId = kAppId;
        m_engine->initialize(context);
        m_engine->setChannelProfile(agora::rtc::CHANNEL_PROFILE_LIVE_BROADCASTING);
        m_engine->setClientRole(agora::rtc::CLIENT_ROLE_AUDIENCE);
        m_engine->enableVideo();
        m_engine->enableAudioVolumeIndication(200, 3);
        m_engine->setupRemoteVideo(
            agora::rtc::VideoCanvas(&m_view, agora::rtc::RENDER_MODE_HIDDEN, watchedUid));
        m_joined = m_engine->joinChannel(token.c_str(), channel.c_str(), "", uid) == 0;
    }
    ~CParticipant() { m_engine->release(true); }

    bool Joined() { return m_joined && log.WaitFor("join " + std::to_string(Uid()), 1, kWaitMs / 1000); }
    unsigned int Uid() const { return m_uid; }
    const void* View() const { return &m_view; }
    KesRtcNet::RenderRecord Rendered() const { return KesRtcNet::CRenderSinks::Instance().Get(View()); }
    bool WaitRendered(const std::function<bool(const KesRtcNet::RenderRecord&)>& done) const {
        return KesRtcNet::CRenderSinks::Instance().WaitFor(View(), done, kWaitMs / 1000);
    }

    CAgoraEventLog log;

private:
    agora::rtc::IRtcEngine* m_engine = nullptr;
    bool m_joined = false;
    unsigned int m_uid = 0;
    int m_view = 0;
};

inline std::vector<unsigned char> Utf16Le(const std::u16string& text, bool withNul) {
    std::vector<unsigned char> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    if (withNul) {
        bytes.insert(bytes.end(), {0, 0});
    }
    return bytes;
}

inline std::vector<unsigned char> Ints(std::initializer_list<int32_t> values) {
    std::vector<unsigned char> bytes;
    for (int32_t value : values) {
        uint32_t raw = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<unsigned char>((raw >> shift) & 0xFF));
        }
    }
    return bytes;
}

inline std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace MultiRtcTest
