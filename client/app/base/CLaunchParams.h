// What a lesson link carried ("kestrinstudent://" or "kestrinteacher://" on
// the command line), the control of the client's sibling processes when a
// linked start replaces a running main client, and the map of start-up steps
// that the main window completes before it enters the linked lesson.
#pragma once

#include <map>
#include <mutex>
#include <string>

class CLaunchParams {
public:
    // The process-wide instance, made on first use.
    static CLaunchParams* GetInstance();

    CLaunchParams() = default;
    CLaunchParams(const CLaunchParams&) = delete;
    CLaunchParams& operator=(const CLaunchParams&) = delete;

    // Reads the link of this process's command line, once.
    void ParseCommandLine();
    // The same over a given command line (Windows quoting).
    void ParseCommandLineText(const std::wstring& commandLine);

    // Another process of that name runs (this one left out).
    bool IsOtherMainClientRunning(const std::wstring& name) const;
    // Ends the other main clients of this user and what they started (their
    // live client and its recorder), all found in one snapshot taken first.
    // A same-named live client or recorder that no main client started is
    // left alone.
    void KillManagedProcesses();

    bool IsLinkPending() const;
    void SetLinkPending(bool pending);
    // -1 no link, 0 student, 1 teacher.
    int GetLinkKind() const;

    std::wstring GetToken() const;
    std::wstring GetSecret() const;
    std::wstring GetRefreshToken() const;
    std::wstring GetRefreshSecret() const;
    std::wstring GetAppSecret() const;
    std::wstring GetLessionId() const;
    std::wstring GetLessionName() const;
    std::wstring GetIdeMode() const;
    std::wstring GetLessonStartTime() const;

    // Start-up steps: an absent step reads 0.
    void SetFlag(int step, bool done);
    bool GetFlag(int step) const;
    // A link is pending, more than three steps are in the map and all are done.
    bool AllStepsDone() const;
    void ClearLinkLesson();

private:
    mutable std::mutex m_lock;
    bool m_parsed = false;
    bool m_linkPending = false;
    int m_linkKind = -1;
    std::wstring m_token;
    std::wstring m_secret;
    std::wstring m_refreshToken;
    std::wstring m_refreshSecret;
    std::wstring m_appSecret;
    std::wstring m_lessionId;
    std::wstring m_lessionName;
    std::wstring m_ideMode;
    std::wstring m_lessonStartTime;
    std::map<int, bool> m_steps;
};

// Percent-decoding of a link's text over its UTF-8 bytes: "%" and two hex
// digits become that byte, "+" a blank; a "%" without two hex digits after it
// stays as it is. Bytes that are not UTF-8 come back as U+FFFD.
std::wstring DecodeLinkText(const std::wstring& text);
