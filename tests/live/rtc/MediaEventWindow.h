// A real window on a user-interface thread of its own that receives the
// media event messages, writes each as a line ("1537 7", "1554 8 1", ...)
// and frees its record, as the live window does.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CMediaEventWindow {
public:
    CMediaEventWindow();
    ~CMediaEventWindow();

    HWND Window() const { return m_window; }
    // Destroys the window on its thread (later posts are discarded).
    void Destroy();
    bool WaitFor(const std::string& line, int count = 1, int seconds = 15);
    int Count(const std::string& line);
    int IndexOf(const std::string& line);
    std::vector<std::string> Lines();

private:
    static LRESULT CALLBACK _Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void _Add(const std::string& line);
    void _Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    HWND m_window = nullptr;
    bool m_ready = false;
    std::thread m_thread;
};
