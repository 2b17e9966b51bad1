// A real window on a user-interface thread of its own that receives the
// ZEGO event message 1219 as the live window does: events 4 and 6 go to the
// media holder, every record is freed by its type. Each event is written as
// a line ("0 7", "2 8", "6 8 play stop small large", "10 8 1", "11 0 1",
// "12 2 8:127 7:25").
#pragma once

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CZegoEventWindow {
public:
    CZegoEventWindow();
    ~CZegoEventWindow();

    HWND Window() const { return m_window; }
    bool WaitFor(const std::string& line, int count = 1, int seconds = 15);
    int Count(const std::string& line);
    // Waits until more than `count` lines were written.
    bool WaitForMore(size_t count, int seconds = 15);
    int IndexOf(const std::string& line);
    std::vector<std::string> Lines();
    std::string AllText();
    void Clear();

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

// A window that a tile renders into (no messages needed).
HWND CreateTileWindow();
