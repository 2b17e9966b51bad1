// One lesson on this machine, started as the run command starts it: the
// lesson service (which draws the run's credentials and writes the broker
// accounts and each participant's session line), a private broker with
// those accounts, then KestrinLive for the teacher and each student, each
// in a folder of its own (logs, home, temporary files, registry, runtime
// folder) as if on a machine of its own. Every process is ended by its pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CLoggedChild.h"
#include "CRtcNetBroker.h"

namespace lessonbench {

struct SLessonClient {
    std::string role;  // "teacher", "student1", ...
    uint32_t uid = 0;
    std::string folder;
    std::unique_ptr<CLoggedChild> process;  // its log, on standard error
};

class CLessonLaunch {
public:
    CLessonLaunch(std::string folder, int students);
    ~CLessonLaunch();
    CLessonLaunch(const CLessonLaunch&) = delete;
    CLessonLaunch& operator=(const CLessonLaunch&) = delete;

    // The service with its site folder and the query added to its pages.
    bool StartService(const std::string& program, const std::string& siteDir, const std::string& pageQuery);
    // The broker with the service's accounts and `extra` ones (user, password).
    bool StartBroker(const std::map<std::string, std::string>& extra);
    // Every client, back to back; LaunchMs() is the wall clock before the first.
    bool StartClients(const std::string& program, const std::string& resDir);

    int64_t LaunchMs() const { return m_launchMs; }
    std::vector<SLessonClient>& Clients() { return m_clients; }
    CLoggedChild& Service() { return m_service; }
    KesRtcNet::CRtcNetBroker& Broker() { return *m_broker; }

    // Ends each client by its pid (SIGKILL: no 30 s wait for the media
    // engine), then waits (bounded) for the processes it had started to
    // end with it, killing by pid any that stay. One line per client.
    std::vector<std::string> EndClients();
    // The clients, then the service (SIGTERM) and the broker.
    void EndAll();

private:
    std::string m_folder;
    int m_students;
    CLoggedChild m_service;
    std::string m_serviceAddress;
    std::map<std::string, std::string> m_sessions;  // role -> session line
    std::unique_ptr<KesRtcNet::CRtcNetBroker> m_broker;
    std::vector<SLessonClient> m_clients;
    int64_t m_launchMs = 0;
};

}  // namespace lessonbench
