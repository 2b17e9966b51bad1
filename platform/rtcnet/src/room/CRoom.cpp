/*
 * Keeps one member present in a room over a broker connection and turns incoming topics into room
 * events. The own record, m_record, is published as a retained message, and the records of the
 * others fill m_members. Each connection gets a new marker; when the own record comes back with
 * it, the retained records have been delivered and the room counts as joined. m_lock guards the
 * records and the join state and is released before events are called. m_publishLock keeps records
 * in order and is taken before m_lock where both are needed.
 */
#include "CRoom.h"

#include <unistd.h>

#include <atomic>

#include "KesClock.h"
#include "Loglane.h"

namespace KesRtcNet {

namespace {

// The counter separates markers made within one process, even in the same millisecond; the process
// id and the time separate those of different processes. The second call in process 4711 at time
// 1000 gives "4711.2.1000".
std::string NewMarker() {
    static std::atomic<unsigned> counter{0};
    return std::to_string(getpid()) + "." + std::to_string(++counter) + "." +
           std::to_string(KesClock::NowMs());
}

}  // namespace

CRoom::CRoom(Account self, std::string password, std::string room, IRoomEvents* events)
    : m_self(std::move(self)), m_room(std::move(room)), m_events(events) {
    m_userName = m_self.UserName();
    m_serviceLevel = m_self.ServiceLevel();
    m_textTopic = RoomTopic(m_self, m_room, 'm', m_userName);
    m_record.account = m_self;
    m_record.userName = m_userName;
    Member will = m_record;
    // The broker sends the will when the connection ends without a proper disconnect, so it says
    // offline and dropped. It carries an empty marker and so can't pass for the record that
    // completes a join.
    will.online = false;
    will.dropped = true;
    ClientConfig config;
    config.userName = m_userName;
    config.password = std::move(password);
    config.willTopic = RoomTopic(m_self, m_room, 'p', m_userName);
    config.willPayload = WritePresence(will, std::string());
    m_client = std::make_unique<CClient>(config, this);
}

CRoom::~CRoom() {
    // The client calls back into this object, so it is closed while the members its callbacks use
    // still exist.
    m_client->Close();
}

// The result is only that of opening the connection; being joined is reported later through
// OnRoomJoined. Track data is not subscribed here but track by track in WantTrack.
bool CRoom::Join(const std::string& name) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_record.name = name;
        // Must be set before Open: OnConnected publishes through _PublishRecord, which sends
        // nothing for an offline member, and without that record the join would not complete.
        m_record.online = true;
    }
    m_client->Subscribe(RoomFilter(m_self, m_room, 'p'));
    m_client->Subscribe(RoomFilter(m_self, m_room, 'm'));
    m_client->Subscribe(RoomFilter(m_self, m_room, 'a'));
    return m_client->Open();
}

// Publishes the last record itself, since _PublishRecord returns early once the member is offline.
// With dropped false the others read it as a deliberate departure.
void CRoom::Leave() {
    Member record;
    {
        // Records taken before this one leave before it; those after see
        // the member offline and publish nothing.
        std::lock_guard<std::mutex> turn(m_publishLock);
        std::lock_guard<std::mutex> guard(m_lock);
        m_record.online = false;
        m_record.dropped = false;
        record = m_record;
        m_joined = false;
    }
    if (m_client->IsConnected()) {
        m_client->Publish(RoomTopic(m_self, m_room, 'p', m_userName), WritePresence(record, std::string()),
                          true);
    }
    m_client->Close();
}

void CRoom::_PublishRecord() {
    // Held from taking the record until it is queued. Otherwise one thread could take a record
    // with attribute a, another one with a and b, and the second be queued first; the older record
    // would then be the one the broker retains.
    std::lock_guard<std::mutex> turn(m_publishLock);
    std::string payload;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_record.online) {
            return;
        }
        payload = WritePresence(m_record, m_marker);
    }
    // Runs with the turn held but without m_lock. The hook must not call SetAttribute, SetTrack or
    // Leave on this thread, as they would wait for the same turn.
    if (m_recordTaken) {
        m_recordTaken();
    }
    // Hands the message to the library's queue without waiting for the
    // broker: the turn is never held across a round trip.
    m_client->PublishAsync(RoomTopic(m_self, m_room, 'p', m_userName), payload, true);
}

// An empty value removes the key, so an attribute can't be stored as empty. A change made before
// Join is kept in m_record and goes out with the first record after connecting.
void CRoom::SetAttribute(const std::string& key, const std::string& value) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (value.empty()) {
            m_record.attributes.erase(key);
        } else {
            m_record.attributes[key] = value;
        }
    }
    _PublishRecord();
}

void CRoom::SetTrack(const std::string& track, const std::string& extra, bool published) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Removal has its own flag here, so unlike an attribute a track may have an empty extra.
        if (published) {
            m_record.tracks[track] = extra;
        } else {
            m_record.tracks.erase(track);
        }
    }
    _PublishRecord();
}

int CRoom::SendMessage(const std::string& text) {
    // A text of exactly kMaxTextBytes still passes; OnMessage applies the same bound on receipt.
    if (text.size() > kMaxTextBytes) {
        Loglane::ErrorLog("rtcnet: room %s: a message of %zu bytes was refused", m_room.c_str(), text.size());
        return kReasonTooLarge;
    }
    return m_client->Publish(m_textTopic, text, false);
}

bool CRoom::SendTrackData(const std::string& track, const void* data, size_t size) {
    if (size > kMaxFrameBytes) {
        Loglane::ErrorLog("rtcnet: room %s: a frame of %zu bytes was refused", m_room.c_str(), size);
        return false;
    }
    return m_client->PublishFrame(RoomTopic(m_self, m_room, 'v', m_userName, track), data, size);
}

bool CRoom::SendAudioLevel(const std::string& payload) {
    if (payload.size() > kMaxTextBytes) {
        return false;
    }
    return m_client->PublishFrame(RoomTopic(m_self, m_room, 'a', m_userName), payload.data(), payload.size());
}

// userName is used as a topic level unchanged, so it must be in the form made by
// Account::UserName, while track is given raw and encoded by RoomTopic.
void CRoom::WantTrack(const std::string& userName, const std::string& track, bool want) {
    std::string topic = RoomTopic(m_self, m_room, 'v', userName, track);
    if (want) {
        m_client->Subscribe(topic);
    } else {
        m_client->Unsubscribe(topic);
    }
}

std::vector<Member> CRoom::Members() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Member> members;
    // Members who left stay in the table as offline entries, so they have to be skipped here.
    for (const auto& [user, member] : m_members) {
        if (member.online) {
            members.push_back(member);
        }
    }
    return members;
}

bool CRoom::IsJoined() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_joined;
}

// Runs for the first connection and for later ones. The new marker keeps echoes from an earlier
// connection from completing this join, and m_seen starts empty to collect who has a record this
// time. m_members is kept, so that _OnPresence can find who disappeared in between.
void CRoom::OnConnected(bool) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_marker = NewMarker();
        m_seen.clear();
    }
    // The subscriptions went out first, so the broker hands over the
    // retained records before this record comes back.
    _PublishRecord();
}

void CRoom::OnRefused(int reasonCode) {
    if (m_events != nullptr) {
        m_events->OnRoomRefused(reasonCode);
    }
}

void CRoom::OnInterrupted() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Without this reset, the own record returning after a reconnect would be taken for a
        // repeat, and no new snapshot would be completed.
        m_joined = false;
    }
    if (m_events != nullptr) {
        m_events->OnRoomInterrupted();
    }
}

void CRoom::OnMessage(const std::string& topic, const std::string& payload, bool retained) {
    std::vector<std::string> levels = SplitTopic(topic);
    // kes / <service>.<app> / r.<room> / <kind> / <sender> [/ <track>]
    if (levels.size() < 5 || levels[1] != m_serviceLevel || levels[3].size() != 1) {
        return;
    }
    const size_t bound = levels[3] == "v" ? kMaxFrameBytes : kMaxTextBytes;
    if (payload.size() > bound) {
        Loglane::ErrorLog("rtcnet: room %s: %zu bytes of kind %s were dropped (more than %zu)",
                          m_room.c_str(), payload.size(), levels[3].c_str(), bound);
        return;
    }
    if (retained && levels[3] != "p") {
        // Only presence is kept by the broker on purpose: anything else kept
        // there would be handled again as new by every later joiner.
        Loglane::ErrorLog("rtcnet: room %s: a retained message of kind %s was dropped", m_room.c_str(),
                          levels[3].c_str());
        return;
    }
    const std::string& sender = levels[4];
    Account account;
    // The sender level must name an account of the same service and app. This check also lets
    // _OnPresence parse the sender again without testing the result.
    if (!Account::FromUserName(sender, account) || account.service != m_self.service ||
        account.app != m_self.app) {
        Loglane::ErrorLog("rtcnet: room %s: a sender level that is no account was ignored", m_room.c_str());
        return;
    }
    switch (levels[3][0]) {
        case 'p':
            if (levels.size() == 5) {
                _OnPresence(sender, payload);
            }
            break;
        case 'm':
            if (m_events != nullptr) {
                m_events->OnRoomMessage(account, payload);
            }
            break;
        case 'a':
            // Only audio levels from this user are filtered out; text messages of the own user are
            // passed on like those of others.
            if (m_events != nullptr && sender != m_userName) {
                m_events->OnAudioLevel(account, payload);
            }
            break;
        case 'v': {
            std::string track;
            if (levels.size() == 6 && Decode(levels[5], track) && m_events != nullptr) {
                m_events->OnTrackData(account, track, payload);
            }
            break;
        }
        default:
            break;
    }
}

// Compares a presence record with what is known and derives the events from the difference. They
// are collected under m_lock and delivered after its release, so a handler may call Members() or
// SetAttribute() without blocking on that lock.
void CRoom::_OnPresence(const std::string& sender, const std::string& payload) {
    enum class Change { None, Joined, Updated, Left, Complete };
    std::vector<std::pair<Change, std::pair<Member, Member>>> changes;
    bool again = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (sender == m_userName) {
            Member own;
            std::string marker;
            if (payload.empty() || !ReadPresence(payload, own, marker) || marker != m_marker ||
                !m_record.online) {
                return;  // an older record of our own, or our will
            }
            // Later changes to the own record come back with the same marker; only the first echo
            // completes the snapshot.
            if (m_joined) {
                return;
            }
            // Snapshot complete: a member we knew online without a record
            // now has dropped (the broker lost its record).
            for (auto& [user, member] : m_members) {
                // If ann and bob were online before an interruption and only ann's record arrived
                // since, m_seen holds ann alone and bob is reported as left and dropped. These
                // departures are queued ahead of Complete, so listeners hear them before
                // OnRoomJoined.
                if (member.online && m_seen.count(user) == 0) {
                    Member before = member;
                    member.online = false;
                    member.dropped = true;
                    changes.push_back({Change::Left, {before, member}});
                }
            }
            again = m_everJoined;
            m_everJoined = true;
            m_joined = true;
            changes.push_back({Change::Complete, {}});
        } else {
            m_seen.insert(sender);
            auto found = m_members.find(sender);
            Member member;
            if (found != m_members.end()) {
                member = found->second;
            } else {
                Account::FromUserName(sender, member.account);
                member.userName = sender;
            }
            Member before = member;
            std::string marker;
            // An empty retained message is how a record is cleared at the broker, so it counts as
            // a normal departure. The name and attributes known so far stay in the member for
            // OnMemberLeft.
            if (payload.empty()) {
                member.online = false;
                member.dropped = false;
            } else if (!ReadPresence(payload, member, marker)) {
                Loglane::ErrorLog("rtcnet: room %s: a presence record that is not one was ignored",
                                  m_room.c_str());
                return;
            }
            // Known means online until now. A will that follows a quit record finds the member
            // already offline and raises no second OnMemberLeft.
            bool known = found != m_members.end() && before.online;
            m_members[sender] = member;
            if (member.online && !known) {
                changes.push_back({Change::Joined, {before, member}});
            } else if (member.online) {
                // A record republished after a reconnect may differ in its marker alone; that is
                // no change for listeners.
                if (member.attributes != before.attributes || member.tracks != before.tracks ||
                    member.name != before.name) {
                    changes.push_back({Change::Updated, {before, member}});
                }
            } else if (known) {
                changes.push_back({Change::Left, {before, member}});
            }
        }
    }
    if (m_events == nullptr) {
        return;
    }
    for (const auto& [change, members] : changes) {
        switch (change) {
            case Change::Joined:
                m_events->OnMemberJoined(members.second);
                break;
            case Change::Updated:
                m_events->OnMemberUpdated(members.first, members.second);
                break;
            case Change::Left:
                m_events->OnMemberLeft(members.second, members.second.dropped);
                break;
            case Change::Complete:
                m_events->OnRoomJoined(again);
                break;
            default:
                break;
        }
    }
}

}  // namespace KesRtcNet
