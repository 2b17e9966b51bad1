#include "ZegoEventWindow.h"

#include "AgoraEventMessages.h"
#include "CMediaEngineHolder.h"
#include "CZegoCallBack.h"
#include "ZegoStreamEvent.h"

namespace {

constexpr UINT kDestroy = WM_USER + 1;

const wchar_t* WindowClass(const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);  // a second registration fails harmlessly
    return name;
}

}  // namespace

HWND CreateTileWindow() {
    return CreateWindowExW(0, WindowClass(L"KesZegoTile", &DefWindowProcW), L"tile", 0, 0, 0, 424, 240, nullptr,
                           nullptr, nullptr, nullptr);
}

CZegoEventWindow::CZegoEventWindow() {
    m_thread = std::thread(&CZegoEventWindow::_Run, this);
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_ready; });
}

CZegoEventWindow::~CZegoEventWindow() {
    SendMessageW(m_window, kDestroy, 0, 0);
    m_thread.join();
}

void CZegoEventWindow::_Run() {
    HWND window = CreateWindowExW(0, WindowClass(L"KesZegoEventWindow", &CZegoEventWindow::_Proc), L"zego events", 0,
                                  0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = window;
        m_ready = true;
    }
    m_changed.notify_all();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK CZegoEventWindow::_Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CZegoEventWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == kDestroy) {
        // Events still queued carry records: free them as the live window would.
        MSG pending;
        while (PeekMessageW(&pending, window, WM_LIVE_MEDIA_EVENT, WM_LIVE_MEDIA_EVENT, PM_REMOVE)) {
            FreeZegoEventRecord(pending.wParam, pending.lParam);
        }
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    }
    if (message != WM_LIVE_MEDIA_EVENT) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::string line = std::to_string(wParam);
    switch (wParam) {
        case ZEGO_EVENT_USER_OFFLINE:
        case ZEGO_EVENT_STREAM_UPDATED: {
            auto* record = reinterpret_cast<ZegoStreamEvent*>(lParam);
            auto text = [](const std::string& value) { return value.empty() ? std::string("-") : value; };
            line += " " + record->strUserId + " " + text(record->strPlayStream) + " " + text(record->strStopStream) +
                    " " + text(record->strSmallStream) + " " + text(record->strLargeStream);
            if (wParam == ZEGO_EVENT_USER_OFFLINE) {
                CMediaEngineHolder::GetInstance()->OnRemoteStreamRemoved(record);
            } else {
                CMediaEngineHolder::GetInstance()->OnRemoteStreamUpdated(record);
            }
            break;
        }
        case ZEGO_EVENT_MUTE_AUDIO:
        case ZEGO_EVENT_MUTE_VIDEO: {
            auto* record = reinterpret_cast<_AGE_USER_MUTE_AUDIO*>(lParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->muted);
            break;
        }
        case ZEGO_EVENT_NETWORK_QUALITY: {
            auto* record = reinterpret_cast<_AGE_NETWORK_QUALITY*>(lParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->txQuality);
            break;
        }
        case ZEGO_EVENT_AUDIO_VOLUME: {
            auto* record = reinterpret_cast<_AGE_AUDIO_VOLUME_INDICATION*>(lParam);
            line += " " + std::to_string(record->speakerNumber);
            for (const auto& speaker : record->speakers) {
                line += " " + std::to_string(speaker.uid) + ":" + std::to_string(speaker.volume);
            }
            break;
        }
        default:
            line += " " + std::to_string(lParam);
            break;
    }
    FreeZegoEventRecord(wParam, lParam);
    self->_Add(line);
    return 0;
}

void CZegoEventWindow::_Add(const std::string& line) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(line);
    }
    m_changed.notify_all();
}

bool CZegoEventWindow::WaitFor(const std::string& line, int count, int seconds) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(seconds), [&] {
        int found = 0;
        for (const std::string& entry : m_lines) {
            found += entry == line ? 1 : 0;
        }
        return found >= count;
    });
}

bool CZegoEventWindow::WaitForMore(size_t count, int seconds) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(seconds), [&] { return m_lines.size() > count; });
}

int CZegoEventWindow::Count(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    int found = 0;
    for (const std::string& entry : m_lines) {
        found += entry == line ? 1 : 0;
    }
    return found;
}

int CZegoEventWindow::IndexOf(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<std::string> CZegoEventWindow::Lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

std::string CZegoEventWindow::AllText() {
    std::string text;
    for (const std::string& line : Lines()) {
        text += line + "\n";
    }
    return text;
}

void CZegoEventWindow::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
}
