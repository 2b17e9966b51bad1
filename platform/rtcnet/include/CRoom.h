// One room of one service: a connection of its own (so that its will is the
// room's presence), one retained presence record per member, room messages,
// and the media tracks of the members. Members joined, updated and left are
// the differences between records; the snapshot is complete when the
// member's own record, published after the subscriptions, comes back.
// Events come on the room connection's network thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CClient.h"
#include "Member.h"

namespace KesRtcNet {

class IRoomEvents {
public:
    virtual ~IRoomEvents() = default;
    // The snapshot is complete; `again` after a reconnect.
    virtual void OnRoomJoined(bool again) { (void)again; }
    virtual void OnRoomRefused(int reasonCode) { (void)reasonCode; }
    virtual void OnRoomInterrupted() {}
    virtual void OnMemberJoined(const Member& member) { (void)member; }
    virtual void OnMemberUpdated(const Member& before, const Member& now) { (void)before, (void)now; }
    virtual void OnMemberLeft(const Member& member, bool dropped) { (void)member, (void)dropped; }
    // Own echo included.
    virtual void OnRoomMessage(const Account& sender, const std::string& text) { (void)sender, (void)text; }
    virtual void OnTrackData(const Account& sender, const std::string& track, const std::string& payload) {
        (void)sender, (void)track, (void)payload;
    }
    virtual void OnAudioLevel(const Account& sender, const std::string& payload) {
        (void)sender, (void)payload;
    }
};

class CRoom : public IClientEvents {
public:
    CRoom(Account self, std::string password, std::string room, IRoomEvents* events);
    ~CRoom() override;
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Connects and enters; the outcome comes as an event. False when no
    // broker address is known.
    bool Join(const std::string& name);
    // Publishes "offline, quit" and closes the connection. Not from the
    // network thread.
    void Leave();

    // An empty value removes the attribute. Republishes the record.
    void SetAttribute(const std::string& key, const std::string& value);
    void SetTrack(const std::string& track, const std::string& extra, bool published);
    // The broker's reason code (below 128 success), -1 without answer.
    int SendMessage(const std::string& text);
    bool SendTrackData(const std::string& track, const void* data, size_t size);
    bool SendAudioLevel(const std::string& payload);
    // Receive (or stop receiving) one member's track.
    void WantTrack(const std::string& userName, const std::string& track, bool want);

    std::vector<Member> Members() const;  // online members other than self
    bool IsJoined() const;
    const Account& Self() const { return m_self; }
    const std::string& Name() const { return m_room; }
    CClient& Client() { return *m_client; }
    // Called once a record to publish is taken, before it is handed over.
    void SetRecordTakenForTesting(std::function<void()> hook) {
        std::lock_guard<std::mutex> turn(m_publishLock);
        m_recordTaken = std::move(hook);
    }

private:
    void OnConnected(bool again) override;
    void OnRefused(int reasonCode) override;
    void OnInterrupted() override;
    void OnMessage(const std::string& topic, const std::string& payload, bool retained) override;
    void _OnPresence(const std::string& sender, const std::string& payload);
    void _PublishRecord();

    Account m_self;
    std::string m_userName;
    std::string m_room;
    // Worked out once: every text sent and every packet taken in uses them.
    std::string m_serviceLevel;
    std::string m_textTopic;
    IRoomEvents* m_events;
    std::unique_ptr<CClient> m_client;

    // Held from taking a record to handing it to the client, by every thread
    // that publishes one: records leave in the order they were taken, so the
    // one the broker keeps is the newest. (A record taken before another
    // change and handed over after it would stay, stale, for every joiner.)
    std::mutex m_publishLock;
    std::function<void()> m_recordTaken;
    mutable std::mutex m_lock;
    Member m_record;
    std::string m_marker;
    bool m_joined = false;
    bool m_everJoined = false;
    std::map<std::string, Member> m_members;  // by user name, self excluded
    std::set<std::string> m_seen;             // records seen since the last (re)connect
};

}  // namespace KesRtcNet
