// A whole sample lesson on this machine, for the lesson tests and the
// lesson benchmark: the lesson service as a process of its own, a private
// broker holding exactly the accounts the service wrote, and KestrinLive
// processes for the participants, each in a folder of its own (logs, home,
// temporary files, registry, runtime folder) as if on a machine of its own.
// Each program's output lines are read as they come; everything started here is
// ended by its process id. The programs that the clients look up by name
// (the recorder) carry file names of the run's own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CEventLines.h"
#include "CProgramRun.h"
#include "CRtcNetBroker.h"
#include "CTempFolder.h"

namespace kestest {

struct LessonRunOptions {
    // Added to the query of every page address (the courseware's pace).
    std::string pageQuery;
    // KesClock's speed in the clients (KES_CLOCK_SCALE); 1: real time.
    int clockScale = 1;
    // Other service arguments (such as the number of students).
    std::vector<std::string> serviceArgs;
    // More environment ("NAME=value") for the client of a role, after the
    // run's own.
    std::map<std::string, std::vector<std::string>> clientEnv;
    // The screen recorder program for a role's machine, placed where
    // KestrinLive looks for it (Record/bin/32bit beside itself): that role's
    // KestrinLive runs from a program folder of its own in its folder.
    std::map<std::string, std::string> recorder;
};

class CLessonRun {
public:
    explicit CLessonRun(LessonRunOptions options = LessonRunOptions());
    ~CLessonRun();
    CLessonRun(const CLessonRun&) = delete;
    CLessonRun& operator=(const CLessonRun&) = delete;

    // Starts the service and the broker; false (with `Error()`) when either
    // did not come up.
    bool Start();
    const std::string& Error() const { return m_error; }

    // Starts KestrinLive for `role` ("teacher", "student1", ...); nullptr
    // when the role is unknown or the program did not start.
    CProgramRun* StartClient(const std::string& role);
    CProgramRun* Client(const std::string& role);

    // The service's output lines (its request log and the pages' log).
    CEventLines& ServiceLines() { return m_service.Lines(); }
    bool WaitService(const std::string& text, int count = 1, int seconds = 60);
    const std::string& ServiceAddress() const { return m_serviceAddress; }
    std::string Session(const std::string& role) const;
    std::vector<std::string> Roles() const;
    // "user name:password" lines the service wrote for the broker.
    const std::vector<std::pair<std::string, std::string>>& Accounts() const { return m_accounts; }
    KesRtcNet::CRtcNetBroker& Broker() { return *m_broker; }
    const CTempFolder& Folder() const { return m_folder; }

    // The recorders running from the roles' machines. The recorder outlives
    // the live client (the teacher's main client ends it after the lesson).
    std::vector<pid_t> Recorders() const;
    // Ends them as closing their window does (SIGTERM, by id), and waits;
    // false when one had to be killed.
    bool EndRecorders();

    // Ends every client and recorder still running (SIGKILL) and the service.
    void StopAll();

private:
    LessonRunOptions m_options;
    std::string m_mark;  // on the file names of the programs the clients look up by name
    CTempFolder m_folder{"kes-lesson-run"};
    std::string m_error;
    CProgramRun m_service{"kes_lesson_service"};
    std::string m_serviceAddress;
    std::map<std::string, std::string> m_sessions;
    std::vector<std::string> m_roles;
    std::vector<std::pair<std::string, std::string>> m_accounts;
    std::unique_ptr<KesRtcNet::CRtcNetBroker> m_broker;
    std::map<std::string, std::unique_ptr<CProgramRun>> m_clients;
    std::vector<std::string> m_recorderPaths;
};

}  // namespace kestest
