/*
 * Turns media event messages into lines of text that a test can wait for and compare. The
 * constructor starts a thread and returns once _Run has created the window and published its
 * handle. From then on _Proc formats each message in the Agora event range, frees its record and
 * hands the line to _Add, which wakes WaitFor. The start signal and the new lines both pass
 * between the threads through m_lock and m_changed. Destroy ends the window and the message loop,
 * and the destructor then joins the thread.
 */
#include "MediaEventWindow.h"

#include <memory>

#include "AgoraEventMessages.h"

namespace {

// Windows lets only the creating thread destroy a window, so Destroy sends this message and _Proc
// does the work there.
constexpr UINT kDestroy = WM_USER + 1;

// The class is registered by the first call and stays for the whole process. A constructor waits
// until its thread has passed this point, so windows built one after another do not meet here.
const wchar_t* WindowClass(WNDPROC proc) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = proc;
        wc.lpszClassName = L"KesMediaEventWindow";
        RegisterClassExW(&wc);
        registered = true;
    }
    return L"KesMediaEventWindow";
}

}  // namespace

CMediaEventWindow::CMediaEventWindow() {
    m_thread = std::thread(&CMediaEventWindow::_Run, this);
    std::unique_lock<std::mutex> guard(m_lock);
    // The flag covers a thread that was ready before this wait began; its notification would
    // otherwise be missed.
    m_changed.wait(guard, [this] { return m_ready; });
}

CMediaEventWindow::~CMediaEventWindow() {
    // Does nothing if the test has destroyed the window already. The join is needed in both cases,
    // because destroying a joinable std::thread ends the program.
    Destroy();
    m_thread.join();
}

// The handle is copied and the lock given up before sending. SendMessageW blocks until _Proc has
// answered, and _Proc takes the same lock, so holding it here would deadlock.
void CMediaEventWindow::Destroy() {
    HWND window;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        window = m_window;
    }
    if (window != nullptr) {
        SendMessageW(window, kDestroy, 0, 0);
    }
}

void CMediaEventWindow::_Run() {
    HWND window = CreateWindowExW(0, WindowClass(&CMediaEventWindow::_Proc), L"media events", 0, 0, 0, 0, 0, nullptr,
                                  nullptr, nullptr, nullptr);
    // Messages sent during creation find no object yet and go to DefWindowProcW. The handle is
    // published only after this line, so events sent through it find their object.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = window;
        m_ready = true;
    }
    m_changed.notify_all();
    MSG msg;
    // Zero means the quit message and -1 an error; both end the thread.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK CMediaEventWindow::_Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CMediaEventWindow* self = reinterpret_cast<CMediaEventWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == kDestroy) {
        DestroyWindow(window);
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            self->m_window = nullptr;
        }
        // Ends the loop in _Run, which lets the destructor's join return.
        PostQuitMessage(0);
        return 0;
    }
    if (message < kAgoraEventFirst || message > kAgoraEventLast) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::string line = std::to_string(message);
    // Takes the message base off again to get the bare event id; the line itself keeps the full
    // number, as in "1537 7".
    switch (message - WM_MSGID(0)) {
        case EID_JOINCHANNEL_SUCCESS:
        case EID_REJOINCHANNEL_SUCCESS: {
            auto* record = reinterpret_cast<_AGE_JOINCHANNEL_SUCCESS*>(wParam);
            line += " " + std::to_string(record->uid);
            break;
        }
        case EID_ERROR: {
            auto* record = reinterpret_cast<_AGE_ERROR*>(wParam);
            // An empty text becomes a dash: error 109 without a message gives "1539 109 -".
            line += " " + std::to_string(record->err) + (record->msg.empty() ? " -" : " " + record->msg);
            break;
        }
        case EID_USER_JOINED:
            line += " " + std::to_string(reinterpret_cast<_AGE_USER_JOINED*>(wParam)->uid);
            break;
        case EID_USER_OFFLINE: {
            auto* record = reinterpret_cast<_AGE_USER_OFFLINE*>(wParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->reason);
            break;
        }
        case EID_USER_MUTE_AUDIO:
        case EID_USER_MUTE_VIDEO: {
            // Both mute events are read through the audio record, so uid and muted must lie at the
            // same place in the video record.
            auto* record = reinterpret_cast<_AGE_USER_MUTE_AUDIO*>(wParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->muted);
            break;
        }
        case EID_FIRST_REMOTE_VIDEO_DECODED:
        case EID_FIRST_REMOTE_VIDEO_FRAME: {
            auto* record = reinterpret_cast<_AGE_FIRST_REMOTE_VIDEO_DECODED*>(wParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->width) + "x" +
                    std::to_string(record->height);
            break;
        }
        case EID_AUDIO_VOLUME_INDICATION: {
            auto* record = reinterpret_cast<_AGE_AUDIO_VOLUME_INDICATION*>(wParam);
            line += " " + std::to_string(record->speakerNumber);
            break;
        }
        case EID_APICALL_EXECUTED:
            line += std::string(" ") + reinterpret_cast<_AGE_APICALL_EXECUTED*>(wParam)->api;
            break;
        case EID_LASTMILE_QUALITY:
        case EID_AUDIO_EFFECT_FINISHED:
            // These events carry their value in wParam itself: quality 3 gives "1569 3".
            line += " " + std::to_string(wParam);
            break;
        default:
            break;
    }
    // The line has to be complete by now, since it reads from the record. Freeing before _Add
    // means that a test woken by the line finds the record already released.
    FreeAgoraEventRecord(message, wParam, lParam);
    self->_Add(line);
    return 0;
}

void CMediaEventWindow::_Add(const std::string& line) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(line);
    }
    m_changed.notify_all();
}

// Counts whole-line matches since the window was created, so a line that came before the call
// counts too. Waiting for a repeat needs a higher count. Returns false when the time runs out.
bool CMediaEventWindow::WaitFor(const std::string& line, int count, int seconds) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(seconds), [&] {
        int found = 0;
        for (const std::string& entry : m_lines) {
            found += entry == line ? 1 : 0;
        }
        return found >= count;
    });
}

int CMediaEventWindow::Count(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    int found = 0;
    for (const std::string& entry : m_lines) {
        found += entry == line ? 1 : 0;
    }
    return found;
}

// Gives the position of the first match, for checking the order of events, or -1 if there is none.
int CMediaEventWindow::IndexOf(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns a copy, because the window's thread may add lines while the test compares.
std::vector<std::string> CMediaEventWindow::Lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}
