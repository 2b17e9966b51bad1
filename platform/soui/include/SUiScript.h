// The scripted user: in a whole-program run there is no person at the mouse
// and keyboard, so a JSON list of steps (named by KES_UI_SCRIPT) stands in.
// A step names a window (its layout name, such as "XML_LOGIN", or its title),
// a control in it (optionally inside row n of a list view) and an action:
//   {"window": "XML_LOGIN", "control": "edit_user", "action": "type", "text": "20001"}
//   {"window": "XML_LOGIN", "control": "btn_login", "action": "click"}
//   {"window": "Install", "list": "lv_tools", "row": 0, "control": "btn_go", "action": "click"}
//   {"window": "XML_SETTINGS", "control": "cb_camera", "action": "select", "item": 1}
//   {"window": "XML_LIVEWND", "action": "restore"}
// "restore" brings a minimised window back, as a click on its taskbar entry
// does; it names no control. A step with "whenFile" also waits until that
// file exists: the run that drives the program tells the scripted user when
// the moment for the step has come (the class is full, say).
// The file holds that list, or {"program": "Kestrin", "steps": [...]} for a
// script that only the named program follows (its children inherit the
// variable). Each step waits on the UI thread's timer until its window shows
// and its control is visible and enabled, acts through SUiActions and logs
// one "user:" line; a step not met within its bound ("timeout", ms, default
// 30000) is logged and ends the script. A script that cannot be read is
// logged and ignored. Before each step it reads the shown windows as a
// person would and logs every resource name on them ("user: sees a resource
// name ..."): a whole-program run finds such a fault in its log.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SWindow.h"

namespace SOUI {

class SHostWnd;

class SUiScript {
public:
    struct Step {
        std::wstring window;
        std::wstring control;
        std::wstring list;  // the list view whose row holds the control
        int row = -1;
        std::string action;  // "click", "type", "select" or "restore"
        std::wstring text;
        int item = -1;
        std::string whenFile;  // the step waits until this file exists ("" for no wait)
        DWORD timeoutMs = 30000;
    };

    // Starts the script that KES_UI_SCRIPT names on the calling (UI)
    // thread; nothing without the variable.
    static void StartFromEnvironment();
    // Starts the script of the file on the calling thread, in place of any
    // running one. FALSE (logged) when the file cannot be read or is no
    // script, or when it is for another program.
    static BOOL Start(const std::string& path);
    // Stops the running script (its timer goes).
    static void Stop();
    // Whether a script runs on this process.
    static BOOL IsRunning();

    // Reads a script's text; FALSE with a reason when it is not one.
    // `program` is the running program's name for {"program": ...} scripts;
    // *forOther says the script was for another program.
    static BOOL Parse(const std::string& json, const std::wstring& program, std::vector<Step>* steps,
                      bool* forOther, std::string* error);

private:
    explicit SUiScript(std::vector<Step> steps);
    static void CALLBACK _OnTimer(HWND hWnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);
    void _Tick();
    // The shown host window of this process that the step names, or null.
    static SWindow* _FindWindow(const std::wstring& window);
    static SWindow* _FindControl(SWindow* root, const Step& step);
    static std::string _Describe(const Step& step);
    // Reads the texts of this process's shown windows and logs each
    // resource name among them.
    void _LookAtScreen();
    // Logs each visible button under `w` that shows neither a text nor
    // its skin's picture.
    void _LookAtButtons(SHostWnd* host, SWindow* w);

    std::vector<Step> m_steps;
    size_t m_next = 0;
    DWORD m_stepStart = 0;
    UINT_PTR m_timer = 0;
    std::set<std::string> m_seenNames;  // the places already logged
};

}  // namespace SOUI
