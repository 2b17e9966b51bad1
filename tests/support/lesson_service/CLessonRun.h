// A whole sample lesson on this machine, for the lesson tests and the
// lesson benchmark: the lesson service as a process of its own, a private
// broker holding exactly the accounts the service wrote, and KestrinLive
// processes for the participants, each in a folder of its own (logs, home,
// temporary files, registry, runtime folder) as if on a machine of its own.
// Each client's log lines are read as they come; everything started here is
// ended by its process id.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CChildProcess.h"
#include "CEventLines.h"
#include "CRtcNetBroker.h"
#include "CTempFolder.h"

namespace kestest {

// The message of a client's log line: what follows the time, the thread and
// the level ("2026-12-14 09:47:15.291 [20617] INFO  DealMsg(...)").
std::string LogMessage(const std::string& line);

struct SLessonRunOptions {
    // Added to the query of every page address (the courseware's pace).
    std::string pageQuery;
    // KesClock's speed in the clients (KES_CLOCK_SCALE); 1: real time.
    int clockScale = 1;
    // Other service arguments (such as the number of students).
    std::vector<std::string> serviceArgs;
    // More environment ("NAME=value") for the client of a role, after the
    // run's own.
    std::map<std::string, std::vector<std::string>> clientEnv;
};

// One KestrinLive process.
class CLessonClient {
public:
    CLessonClient(std::string role, std::string folder);
    ~CLessonClient();
    CLessonClient(const CLessonClient&) = delete;
    CLessonClient& operator=(const CLessonClient&) = delete;

    bool Start(const std::string& program, const std::string& session, const std::vector<std::string>& env);

    const std::string& Role() const { return m_role; }
    const std::string& Folder() const { return m_folder; }
    pid_t Pid() const { return m_pid; }
    // Every log line so far, whole, in order (from the reading thread).
    CEventLines& Lines() { return m_lines; }

    // Waits until `count` log messages contain `text`.
    bool WaitFor(const std::string& text, int count = 1, int seconds = 60);
    int Count(const std::string& text);
    // The log messages that contain `text`, in order.
    std::vector<std::string> Messages(const std::string& text);

    // Sends `signalNumber` to the process.
    void Signal(int signalNumber);
    // Waits (bounded) until the process has ended and reaps it: its exit
    // code, -1 when it ended by a signal, -2 when it still runs.
    int WaitExit(int seconds);
    bool Running() const { return m_pid > 0; }

private:
    void _StopReading();

    std::string m_role;
    std::string m_folder;
    CChildProcess m_process;
    pid_t m_pid = 0;
    int m_pidFd = -1;
    CEventLines m_lines;
    std::thread m_reader;
    std::atomic<bool> m_stopReading{false};
};

class CLessonRun {
public:
    explicit CLessonRun(SLessonRunOptions options = SLessonRunOptions());
    ~CLessonRun();
    CLessonRun(const CLessonRun&) = delete;
    CLessonRun& operator=(const CLessonRun&) = delete;

    // Starts the service and the broker; false (with `Error()`) when either
    // did not come up.
    bool Start();
    const std::string& Error() const { return m_error; }

    // Starts KestrinLive for `role` ("teacher", "student1", ...); nullptr
    // when the role is unknown or the program did not start.
    CLessonClient* StartClient(const std::string& role);
    CLessonClient* Client(const std::string& role);

    // The service's output lines (its request log and the pages' log).
    CEventLines& ServiceLines() { return m_serviceLines; }
    bool WaitService(const std::string& text, int count = 1, int seconds = 60);
    const std::string& ServiceAddress() const { return m_serviceAddress; }
    std::string Session(const std::string& role) const;
    std::vector<std::string> Roles() const;
    // "user name:password" lines the service wrote for the broker.
    const std::vector<std::pair<std::string, std::string>>& Accounts() const { return m_accounts; }
    KesRtcNet::CRtcNetBroker& Broker() { return *m_broker; }
    const CTempFolder& Folder() const { return m_folder; }

    // Ends every client still running (SIGKILL) and the service.
    void StopAll();

private:
    SLessonRunOptions m_options;
    CTempFolder m_folder{"kes-lesson-run"};
    std::string m_error;
    CChildProcess m_service;
    std::string m_serviceAddress;
    CEventLines m_serviceLines;
    std::thread m_serviceReader;
    std::atomic<bool> m_stopService{false};
    std::map<std::string, std::string> m_sessions;
    std::vector<std::string> m_roles;
    std::vector<std::pair<std::string, std::string>> m_accounts;
    std::unique_ptr<KesRtcNet::CRtcNetBroker> m_broker;
    std::map<std::string, std::unique_ptr<CLessonClient>> m_clients;
};

}  // namespace kestest
