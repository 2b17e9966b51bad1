// A private mosquitto for a test suite or a sample run: its own folder, a
// free loopback port, no anonymous access, a password file and the ACL
// under which an account publishes only where the topic's sender level is
// its own user name. The fixture's own account (kes-admin) scripts network
// failures. Not linked by the programs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace KesRtcNet {

class CClient;

class CRtcNetBroker {
public:
    // `folder` is made when missing; empty: a new temporary folder, removed
    // again by the destructor.
    explicit CRtcNetBroker(std::string folder = std::string());
    ~CRtcNetBroker();
    CRtcNetBroker(const CRtcNetBroker&) = delete;
    CRtcNetBroker& operator=(const CRtcNetBroker&) = delete;

    // Starts mosquitto and waits (bounded) until it answers a login. Sets
    // KES_RTCNET_ADDRESS for this process when `exportAddress`.
    bool Start(bool exportAddress = true);
    // Ends mosquitto (by its pid) and waits for it.
    void Stop();
    // Same port, empty broker: everybody's network goes away and comes back.
    bool Restart();

    // Registers or replaces an account: its user name and password.
    bool AddAccount(const std::string& userName, const std::string& password);
    bool RemoveAccount(const std::string& userName);

    // That participant, in whatever process, drops its connections as a
    // network failure would and stays away for `holdMs` of clock time.
    bool Cut(const std::string& userName, uint64_t holdMs);

    std::string Address() const;  // "127.0.0.1:port"
    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    const std::string& Folder() const { return m_folder; }
    // True when the broker logged a line holding `text` (connections and
    // take-overs of a client id are logged).
    bool LogContains(const std::string& text) const;
    // The admin account's connection (for tests that publish as it).
    CClient* Admin() { return m_admin.get(); }

private:
    bool _WriteFiles();
    bool _WritePasswords();
    bool _Launch();
    bool _WaitReady();

    std::string m_folder;
    bool m_ownFolder = false;
    int m_port = 0;
    pid_t m_pid = 0;
    std::string m_adminPassword;
    std::map<std::string, std::string> m_accounts;  // plain, hashed on write
    std::unique_ptr<CClient> m_admin;
};

}  // namespace KesRtcNet
