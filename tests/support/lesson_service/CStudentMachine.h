// A student's machine inside a lesson run: a folder that holds Kestrin,
// KestrinLive, the resource library, the browser engine's extension and
// "DeviceCheck/mysoul.mp3" (so that login, configuration and plug-in files
// are that machine's), a machine-facts file with one camera, microphone and
// speaker, the language zh_CN.UTF-8 (so that the device check runs), the
// production settings pointed at the run's service and broker (Kestrin
// selects production at each login), and one window bus and runtime folder
// for every Kestrin and KestrinLive started on it. The programs carry file
// names of the machine's own ("Kestrin_m<pid>_<n>"), which their Windows
// names map to (KES_WIN32_FILE_NAMES): Kestrin finds, raises and ends only
// the Kestrin and KestrinLive of this machine, never those of another run on
// the same computer (another build's tests, scripts/run.sh), nor they its.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CProgramRun.h"

namespace kestest {

struct StudentMachineSetup {
    std::string folder;          // the machine's folder (made here)
    std::string serviceAddress;  // "127.0.0.1:port"
    std::string brokerAddress;   // the broker's address for KES_RTCNET_ADDRESS
    std::string rtcAppId;        // the media application id the service's accounts use
    std::string secondAppId;     // the device check's application ("" keeps the setting)
    std::string uiScript;        // KES_UI_SCRIPT of Kestrin ("" for none)
    int clockScale = 1;
};

class CStudentMachine {
public:
    explicit CStudentMachine(StudentMachineSetup setup);
    ~CStudentMachine();
    CStudentMachine(const CStudentMachine&) = delete;
    CStudentMachine& operator=(const CStudentMachine&) = delete;

    // Places the programs and writes the machine's files; false with
    // Error() when something could not be placed.
    bool Prepare();
    const std::string& Error() const { return m_error; }
    const std::string& Folder() const { return m_setup.folder; }
    // The program folder (where Kestrin and KestrinLive live).
    std::string ProgramDir() const;
    // The machine's file name of a program of the suite ("Kestrin",
    // "KestrinLive", "obs32", "TarvoLive"): the name with the machine's mark.
    std::string FileName(const std::string& program) const;

    // Starts Kestrin on this machine with `args` (a lesson link, or none),
    // with the scripted user of the setup or without one. Its standard
    // error is read: the lines of every program it starts that keeps it
    // (KestrinLive started by Kestrin) come with Kestrin's.
    CProgramRun* StartKestrin(const std::vector<std::string>& args = {}, bool scripted = true);
    // Starts KestrinLive directly with a session line, or with the
    // arguments another start gave it (as read back from a running one).
    CProgramRun* StartLive(const std::string& session);
    CProgramRun* StartLive(const std::vector<std::string>& args);
    // The environment every program of this machine gets.
    std::vector<std::string> Environment() const;

    // Every running process of this machine (the programs started here and
    // what they started, at any depth, also after their parent ended), by id.
    std::vector<pid_t> Processes() const;
    // Those of them that run this program of the suite (such as
    // "KestrinLive", under the machine's file name for it).
    std::vector<pid_t> Processes(const std::string& program) const;
    // Ends (SIGKILL, by id) every process of the machine still running.
    void KillAll();
    // Its live clients: KestrinLive processes that are not a browser
    // sub-process (those run the same program with "--type=").
    std::vector<pid_t> LiveClients() const;

    // What a day on the machine needs from the run: the role's phone and
    // password from the service's "--logins" file (false when it is not
    // there), the scripted user's day (scripts/student_day.json) for them,
    // and the media application of the service's accounts ("a.<app>.<uid>").
    static bool ReadLogin(const std::string& loginsFile, const std::string& role, std::string* phone,
                          std::string* password);
    static std::string DayScript(const std::string& phone, const std::string& password);
    static std::string RtcAppOf(const std::vector<std::pair<std::string, std::string>>& accounts);
    // Places KestrinLive (as `liveFileName`) and what it loads beside
    // itself (the resource library and resources, the browser's extension,
    // the IM libraries) in `programDir`; false with `error` when something
    // could not be placed.
    static bool PlaceLive(const std::string& programDir, std::string* error,
                          const std::string& liveFileName = "KestrinLive");
    // KES_WIN32_FILE_NAMES's value that maps the suite's programs to their
    // names with `mark` ("Kestrin.exe=Kestrin<mark>,...").
    static std::string FileNameMap(const std::string& mark, const std::vector<std::string>& programs);
    // A mark for file names that no other process on the computer uses:
    // "_<letter><pid>_<n>".
    static std::string UniqueMark(char letter);
    // Places `file` at `target` (a hard link, else a copy).
    static bool PlaceFile(const std::string& file, const std::string& target);

private:
    // The scripted user's file with its "program" set to the machine's file
    // name of the program it names (the scripted user compares it with the
    // running program's file name); "" when it cannot be written.
    std::string _ScriptForMachine() const;

    StudentMachineSetup m_setup;
    std::string m_mark;
    std::string m_error;
    std::vector<std::unique_ptr<CProgramRun>> m_programs;
};

}  // namespace kestest
