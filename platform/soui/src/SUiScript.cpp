/*
 * Plays a scripted user, read from a JSON file, against the shown host windows of this process.
 * Start parses the steps, sets a timer and puts the script into the one slot of Running(). Each
 * tick tries the current step: once its window and control are there, SUiActions or a window
 * message carries it out, and the next step's waiting time begins. A step not met within its
 * timeout ends the script. Before each act the screen is searched for resource names and blank
 * buttons. The timer belongs to the thread that called Start, so that thread must run a message
 * loop and also be the one to call Stop.
 */
#include "SUiScript.h"

#include <cjson/cJSON.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Loglane.h"
#include "SApplication.h"
#include "SComboBox.h"
#include "SHostWnd.h"
#include "SListView.h"
#include "SUiActions.h"
#include "SWindowPainter.h"

namespace SOUI {

namespace {

// Steps are tried this often; a person takes longer than that to move.
const UINT kTickMs = 100;

// Owns the one script of the process; empty means that none runs. Resetting it destroys the
// script, even from inside its own _Tick.
std::unique_ptr<SUiScript>& Running() {
    static std::unique_ptr<SUiScript> running;
    return running;
}

// cJSON_IsString also takes null, so a missing member and one of another type both give an empty
// text.
std::wstring WideOf(const cJSON* item) {
    return cJSON_IsString(item) ? std::wstring(S_CA2W(item->valuestring)) : std::wstring();
}

// The running program's name without folder or ".exe".
std::wstring ProgramName() {
    wchar_t path[1024] = {0};
    DWORD n = ::GetModuleFileNameW(nullptr, path, 1023);
    // Built from the returned length: if the call fails, n is 0 and the name is empty.
    std::wstring name(path, n);
    size_t slash = name.find_last_of(L"/\\");
    if (slash != std::wstring::npos) {
        name = name.substr(slash + 1);
    }
    // "demo.exe" becomes "demo"; a file named just ".exe" has four characters and keeps them.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".exe") == 0) {
        name.resize(name.size() - 4);
    }
    return name;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(towlower(c));
    }
    return text;
}

// Passed through EnumWindows as its LPARAM: two wishes go in, and found stays null when no window
// matches.
struct FindArgs {
    std::wstring wanted;
    std::wstring hostClass;
    SWindow* found = nullptr;
};

// The host window of `hWnd` when it is a shown host of this process of the
// class `hostClass`, else null.
SHostWnd* ShownHostOf(HWND hWnd, const std::wstring& hostClass) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hWnd, &pid);
    // The enumeration brings the top-level windows of other programs too, so the process is
    // compared first. For a window that has just gone pid stays 0 and does not match.
    if (pid != ::GetCurrentProcessId() || !::IsWindowVisible(hWnd)) {
        return nullptr;
    }
    wchar_t cls[256] = {0};
    ::GetClassNameW(hWnd, cls, 255);
    // Windows treats class names without regard to case, hence both sides are lowered.
    return Lower(cls) == Lower(hostClass) ? SHostWnd::FromHwnd(hWnd) : nullptr;
}

BOOL CALLBACK OnEnumWindow(HWND hWnd, LPARAM lParam) {
    auto* args = reinterpret_cast<FindArgs*>(lParam);
    SHostWnd* host = ShownHostOf(hWnd, args->hostClass);
    if (host == nullptr) {
        return TRUE;
    }
    const std::wstring layout = host->GetLayoutName();
    const size_t colon = layout.find(L':');
    // A layout named "layout:main" can be asked for in full or as "main"; the window's title is
    // accepted as well.
    const std::wstring bare = colon == std::wstring::npos ? layout : layout.substr(colon + 1);
    wchar_t title[512] = {0};
    ::GetWindowTextW(hWnd, title, 511);
    if (args->wanted == layout || args->wanted == bare || args->wanted == title) {
        args->found = host;
        // FALSE ends the enumeration, so the first match wins.
        return FALSE;
    }
    return TRUE;
}

// The hosts are gathered first and looked at after the enumeration has ended.
struct ShownHosts {
    std::wstring hostClass;
    std::vector<SHostWnd*> hosts;
};

BOOL CALLBACK OnEnumShownHost(HWND hWnd, LPARAM lParam) {
    auto* args = reinterpret_cast<ShownHosts*>(lParam);
    if (SHostWnd* host = ShownHostOf(hWnd, args->hostClass)) {
        args->hosts.push_back(host);
    }
    return TRUE;
}

}  // namespace

SUiScript::SUiScript(std::vector<Step> steps) : m_steps(std::move(steps)) {}

// Reads either a bare array of steps or an object with "steps" and an optional "program". FALSE
// comes with forOther set or with a text in error. After a bad step the list still holds the good
// ones before it, so use steps only on TRUE.
BOOL SUiScript::Parse(const std::string& json, const std::wstring& program, std::vector<Step>* steps,
                      bool* forOther, std::string* error) {
    *forOther = false;
    steps->clear();
    cJSON* doc = cJSON_Parse(json.c_str());
    if (doc == nullptr) {
        *error = "not JSON";
        return FALSE;
    }
    // Frees the document on every return below. The items are pointers into it, so each step
    // copies what it keeps.
    std::unique_ptr<cJSON, void (*)(cJSON*)> hold(doc, cJSON_Delete);
    const cJSON* list = doc;
    if (cJSON_IsObject(doc)) {
        const cJSON* forProgram = cJSON_GetObjectItemCaseSensitive(doc, "program");
        // Names are compared without regard to case. A file without a program name is meant for
        // whichever program reads it.
        if (cJSON_IsString(forProgram) && Lower(WideOf(forProgram)) != Lower(program)) {
            *forOther = true;
            return FALSE;
        }
        list = cJSON_GetObjectItemCaseSensitive(doc, "steps");
    }
    if (!cJSON_IsArray(list)) {
        *error = "not a list of steps";
        return FALSE;
    }
    int index = 0;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) {
        // Counted from 1, so error texts and the log number the steps alike.
        ++index;
        Step step;
        const cJSON* action = cJSON_GetObjectItemCaseSensitive(item, "action");
        step.window = WideOf(cJSON_GetObjectItemCaseSensitive(item, "window"));
        step.control = WideOf(cJSON_GetObjectItemCaseSensitive(item, "control"));
        step.list = WideOf(cJSON_GetObjectItemCaseSensitive(item, "list"));
        step.action = cJSON_IsString(action) ? action->valuestring : "";
        step.text = WideOf(cJSON_GetObjectItemCaseSensitive(item, "text"));
        const cJSON* row = cJSON_GetObjectItemCaseSensitive(item, "row");
        const cJSON* pick = cJSON_GetObjectItemCaseSensitive(item, "item");
        const cJSON* timeout = cJSON_GetObjectItemCaseSensitive(item, "timeout");
        const cJSON* whenFile = cJSON_GetObjectItemCaseSensitive(item, "whenFile");
        step.whenFile = cJSON_IsString(whenFile) ? whenFile->valuestring : "";
        // -1 stands for a missing row or item; the checks below and the "select" action rely on
        // it.
        step.row = cJSON_IsNumber(row) ? row->valueint : -1;
        step.item = cJSON_IsNumber(pick) ? pick->valueint : -1;
        // Zero, a negative number or no number leaves the timeout that Step starts with.
        if (cJSON_IsNumber(timeout) && timeout->valuedouble > 0) {
            step.timeoutMs = static_cast<DWORD>(timeout->valuedouble);
        }
        std::string why;
        // The first rule broken gives the message, for example "step 2 selects no item". "restore"
        // needs only a window, and "type" accepts an empty text, because the test is for a JSON
        // string and not for its length.
        if (!cJSON_IsObject(item)) {
            why = "is not an object";
        } else if (step.window.empty() || (step.control.empty() && step.action != "restore")) {
            why = "names no window or control";
        } else if (step.action != "click" && step.action != "type" && step.action != "select" &&
                   step.action != "restore") {
            why = "has an unknown action \"" + step.action + "\"";
        } else if (step.action == "type" && !cJSON_IsString(cJSON_GetObjectItemCaseSensitive(item, "text"))) {
            why = "types no text";
        } else if (step.action == "select" && step.item < 0) {
            why = "selects no item";
        } else if (!step.list.empty() && step.row < 0) {
            why = "names a list without a row";
        }
        if (!why.empty()) {
            *error = "step " + std::to_string(index) + " " + why;
            return FALSE;
        }
        steps->push_back(std::move(step));
    }
    if (steps->empty()) {
        *error = "no steps";
        return FALSE;
    }
    return TRUE;
}

void SUiScript::StartFromEnvironment() {
    const char* path = std::getenv("KES_UI_SCRIPT");
    if (path == nullptr || *path == 0) {
        return;
    }
    Start(path);
}

BOOL SUiScript::Start(const std::string& path) {
    // The old script goes before the new file is read, so after a failed Start nothing runs.
    Stop();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Loglane::ErrorLog("user: the script \"%s\" cannot be read; no scripted user", path.c_str());
        return FALSE;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Step> steps;
    bool forOther = false;
    std::string error;
    if (!Parse(text.str(), ProgramName(), &steps, &forOther, &error)) {
        // A script for another program is no error and is passed over without a log line.
        if (!forOther) {
            Loglane::ErrorLog("user: the script \"%s\" is ignored: %s", path.c_str(), error.c_str());
        }
        return FALSE;
    }
    std::unique_ptr<SUiScript> script(new SUiScript(std::move(steps)));
    script->m_stepStart = ::GetTickCount();
    // Without a window the system picks the timer's id and returns it. Stop needs that id to kill
    // the timer, and _OnTimer to recognise it.
    script->m_timer = ::SetTimer(nullptr, 0, kTickMs, &SUiScript::_OnTimer);
    if (script->m_timer == 0) {
        Loglane::ErrorLog("user: no timer for the script \"%s\"", path.c_str());
        return FALSE;
    }
    // Logged before the move, which leaves script null.
    Loglane::InfoLog("user: follows \"%s\" (%zu steps)", path.c_str(), script->m_steps.size());
    Running() = std::move(script);
    return TRUE;
}

// Destroys the running script. A member function that calls this must not touch its members
// afterwards.
void SUiScript::Stop() {
    std::unique_ptr<SUiScript>& running = Running();
    if (running) {
        ::KillTimer(nullptr, running->m_timer);
        running.reset();
    }
}

BOOL SUiScript::IsRunning() {
    return Running() ? TRUE : FALSE;
}

void CALLBACK SUiScript::_OnTimer(HWND /*hWnd*/, UINT /*uMsg*/, UINT_PTR idEvent, DWORD /*dwTime*/) {
    SUiScript* script = Running().get();
    // KillTimer does not remove a timer message that is already queued. A late one finds no
    // script, or a newer one with another id, and is dropped.
    if (script == nullptr || script->m_timer != idEvent) {
        return;
    }
    script->_Tick();
}

std::string SUiScript::_Describe(const Step& step) {
    if (step.action == "restore") {
        return "restores \"" + S_CW2A(step.window) + "\"";
    }
    std::string where = "\"" + S_CW2A(step.control) + "\"";
    if (!step.list.empty()) {
        where += " in row " + std::to_string(step.row) + " of \"" + S_CW2A(step.list) + "\"";
    }
    where += " of \"" + S_CW2A(step.window) + "\"";
    if (step.action == "type") {
        // Only the length is logged, so what is typed does not reach the log.
        return "types " + std::to_string(step.text.size()) + " characters into " + where;
    }
    if (step.action == "select") {
        return "selects item " + std::to_string(step.item) + " of " + where;
    }
    return "clicks " + where;
}

SWindow* SUiScript::_FindWindow(const std::wstring& window) {
    SApplication* app = SApplication::getSingletonPtr();
    if (app == nullptr) {
        return nullptr;
    }
    FindArgs args;
    args.wanted = window;
    args.hostClass = app->GetHostClassName();
    ::EnumWindows(&OnEnumWindow, reinterpret_cast<LPARAM>(&args));
    return args.found;
}

void SUiScript::_LookAtScreen() {
    SApplication* app = SApplication::getSingletonPtr();
    if (app == nullptr) {
        return;
    }
    // A person reading the screen before acting: a resource's name where a
    // text belongs is a fault of the program, logged once for each place.
    ShownHosts shown;
    shown.hostClass = app->GetHostClassName();
    ::EnumWindows(&OnEnumShownHost, reinterpret_cast<LPARAM>(&shown));
    for (SHostWnd* host : shown.hosts) {
        for (const SUiActions::ShownText& seen : SUiActions::ShownTexts(host)) {
            if (!SUiActions::IsResourceName(seen.text)) {
                continue;
            }
            const std::string place = S_CW2A(host->GetLayoutName() + L"/" + seen.control + L"/" + seen.text);
            // insert tells whether the place is new. The set lives as long as the script, so a
            // place seen again at a later step stays silent.
            if (m_seenNames.insert(place).second) {
                Loglane::ErrorLog("user: sees a resource name \"%s\" in \"%s\" of \"%s\"",
                                  S_CW2A(seen.text).c_str(), S_CW2A(seen.control).c_str(),
                                  S_CW2A(host->GetLayoutName()).c_str());
            }
        }
        // A button that shows neither a text nor its skin's picture is a
        // blank box a person cannot tell apart: logged once for each.
        _LookAtButtons(host, host);
    }
}

void SUiScript::_LookAtButtons(SHostWnd* host, SWindow* w) {
    // A button without area is not on screen and does not count as blank. The cheap tests run
    // first and the skin is looked up last.
    if (w->IsClass(L"button") && !w->GetWindowRect().IsRectEmpty() && w->GetWindowText().empty() &&
        !SWindowPainter::HasSkinPicture(w->GetAttribute(L"skin"))) {
        const std::string place = S_CW2A(host->GetLayoutName() + L"/" + w->GetName() + L"/button");
        if (m_seenNames.insert(place).second) {
            Loglane::ErrorLog("user: sees a blank button \"%s\" (skin \"%s\") of \"%s\"",
                              S_CW2A(w->GetName()).c_str(), S_CW2A(w->GetAttribute(L"skin")).c_str(),
                              S_CW2A(host->GetLayoutName()).c_str());
        }
    }
    for (int i = 0; i < w->GetChildrenCount(); ++i) {
        SWindow* child = w->GetChild(i);
        if (child->IsVisible()) {
            _LookAtButtons(host, child);
        }
    }
}

// Returns the window to search from, not the control itself: the row's panel when the step names a
// list, else the root given. _Tick passes it on to SUiActions, which finds the control again by
// name. Null means "not yet", and the next tick tries again.
SWindow* SUiScript::_FindControl(SWindow* root, const Step& step) {
    if (!step.list.empty()) {
        SListView* list = sobj_cast<SListView>(SUiActions::FindUsable(root, step.list.c_str()));
        // Rows may still be loading; a row beyond the count is waited for.
        if (list == nullptr || step.row >= list->GetItemCount()) {
            return nullptr;
        }
        // Rows can hold controls of the same name, so the search is confined to the one row's
        // panel.
        root = list->GetItemPanel(step.row);
    }
    SWindow* control = SUiActions::FindUsable(root, step.control.c_str());
    if (control == nullptr) {
        return nullptr;
    }
    if (step.action == "select") {
        SListView* list = sobj_cast<SListView>(control);
        SComboBox* combo = sobj_cast<SComboBox>(control);
        // A list must already have the item. A combo box is accepted without asking for its count.
        if ((list == nullptr || step.item >= list->GetItemCount()) && combo == nullptr) {
            return nullptr;
        }
    }
    return root;
}

void SUiScript::_Tick() {
    if (m_next >= m_steps.size()) {
        Stop();
        return;
    }
    // A copy: the action may run a nested loop in which later steps go on,
    // or the script ends; nothing of this object is touched after it.
    const Step step = m_steps[m_next];
    struct stat file;
    // A step with whenFile is due only once that file exists. Until then its window is not looked
    // for, but its timeout runs all the same.
    const bool due = step.whenFile.empty() || ::stat(step.whenFile.c_str(), &file) == 0;
    SWindow* window = due ? _FindWindow(step.window) : nullptr;
    SWindow* root = nullptr;
    if (window != nullptr) {
        root = step.action == "restore" ? window : _FindControl(window, step);
    }
    if (root == nullptr) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, which is 32 ms.
        const DWORD waited = ::GetTickCount() - m_stepStart;
        if (waited >= step.timeoutMs) {
            Loglane::ErrorLog("user: step %zu not met within %lu ms (%s); the script ends", m_next + 1,
                              static_cast<unsigned long>(step.timeoutMs), _Describe(step).c_str());
            Stop();
        }
        return;
    }
    Loglane::InfoLog("user: step %zu %s", m_next + 1, _Describe(step).c_str());
    _LookAtScreen();
    // Counted before the act, so that a tick in a nested message loop takes the next step and does
    // not repeat this one.
    ++m_next;
    m_stepStart = ::GetTickCount();
    if (m_next >= m_steps.size()) {
        Loglane::InfoLog("user: the script is done");
        // Destroys this object, before the last act runs: IsRunning already says FALSE then. From
        // here on only the locals step and root may be used.
        Stop();
    }
    // The results of the acts are not looked at: an act that finds its control changed does not
    // stop the script.
    if (step.action == "type") {
        SUiActions::Type(root, step.control.c_str(), step.text.c_str());
    } else if (step.action == "select") {
        // The same "item" means an entry of a combo box or a row of a list, depending on the
        // control found.
        if (sobj_cast<SComboBox>(root->FindChildByName(step.control.c_str())) != nullptr) {
            SUiActions::SelectItem(root, step.control.c_str(), step.item);
        } else {
            SUiActions::SelectRow(root, step.control.c_str(), step.item);
        }
    } else if (step.action == "restore") {
        // What the taskbar asks of a minimised window.
        ::SendMessageW(root->GetHostHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    } else {
        SUiActions::Click(root, step.control.c_str());
    }
}

}  // namespace SOUI
