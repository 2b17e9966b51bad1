// What a media SDK's participant does on the network whatever the SDK: one
// room at a time (its events reach the owner only while that room is the
// current one), the members' presence, the tracks the owner wants to
// receive, the levels heard, the own video source, and the periodic work of
// a media engine (the level tick, the quality tick graded by the owner's
// table, the machine's devices read again and their changes reported). The
// facades over it keep only their SDK's names, codes, callbacks and threads.
//
// Locking: the participant has a lock of its own and never holds it while
// it calls its owner, so an owner may call it with its own lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CRoom.h"
#include "CTaskLoop.h"
#include "CVideoReceiver.h"
#include "CVideoSender.h"
#include "MachineFacts.h"
#include "Member.h"

namespace KesRtcNet {

enum class EDeviceKind { kCamera, kMicrophone, kSpeaker };

struct DeviceChange {
    EDeviceKind kind = EDeviceKind::kCamera;
    std::string id;
    bool added = false;  // or removed
};

// Devices that are in `now` and not in `before` (added) and the other way
// round (removed), by id: cameras, then microphones, then speakers.
std::vector<DeviceChange> DiffDevices(const MachineFacts::Devices& before, const MachineFacts::Devices& now);

// How an SDK grades a round trip to the broker.
struct QualityGrades {
    // (bound in ms, grade): the first row whose bound the round trip is
    // under gives the grade.
    std::vector<std::pair<int, int>> rows;
    int slower = 0;  // at or over every bound
    int down = 0;    // no broker answered
    int Grade(int roundTripMs) const;
};

// The round trip of a TCP handshake with the broker in KesClock
// milliseconds; -1 when no broker is known or none answered.
int BrokerRoundTripMs();

// A track the owner wants to receive: the publisher's user name and track.
struct WantedTrack {
    std::string userName;
    std::string track;
    bool operator==(const WantedTrack& other) const {
        return userName == other.userName && track == other.track;
    }
    bool operator!=(const WantedTrack& other) const { return !(*this == other); }
};

class IMediaParticipantEvents {
public:
    virtual ~IMediaParticipantEvents() = default;

    // Network thread; only the current room's events. The member maps are
    // updated before the owner hears of a change.
    virtual void OnJoined(bool again) { (void)again; }
    virtual void OnRefused(int reasonCode) { (void)reasonCode; }
    virtual void OnInterrupted() {}
    virtual void OnMemberJoined(const Member& member) { (void)member; }
    virtual void OnMemberUpdated(const Member& before, const Member& now) { (void)before, (void)now; }
    virtual void OnMemberLeft(const Member& member, bool dropped) { (void)member, (void)dropped; }

    // Media thread: a decoded frame of a wanted track, by its stream key.
    virtual void OnRemoteFrame(const std::string& stream, const DecodedFrame& frame) {
        (void)stream, (void)frame;
    }
    // The own source's thread: an encoded frame for `track` (the owner
    // decides whether it goes out, through SendTrackData), and the picture
    // of the first track as a local view shows it.
    virtual void OnSourceFrame(const std::string& track, const std::string& frame) {
        (void)track, (void)frame;
    }
    virtual void OnLocalFrame(const DecodedFrame& frame) { (void)frame; }

    // Loop thread, while started.
    virtual void OnDevicesChanged(const std::vector<DeviceChange>& changes) { (void)changes; }
    // Every level interval: the own level that the room hears, or -1 for
    // none (nothing is sent either when the room is not up).
    virtual int OnLevelTick() { return -1; }
    // Every quality interval; Quality() measures when the owner needs it.
    virtual void OnQualityTick() {}
};

struct ParticipantConfig {
    uint64_t levelMs = 200;
    uint64_t qualityMs = 2000;
    uint64_t deviceMs = 2000;
    // A level heard from a member is clipped to this.
    int maxLevel = 255;
    QualityGrades grades;
};

class CMediaParticipant {
public:
    // `loop` and `events` outlive the participant. The media and source
    // threads start here.
    CMediaParticipant(CTaskLoop& loop, IMediaParticipantEvents* events, ParticipantConfig config);
    ~CMediaParticipant();
    CMediaParticipant(const CMediaParticipant&) = delete;
    CMediaParticipant& operator=(const CMediaParticipant&) = delete;

    // The ticks begin; the devices read now are what the first diff is
    // made against.
    void Start();
    // Leaves the room, ends the ticks, the source and the media thread
    // (joined); nothing more is reported. Not from the network thread nor
    // with the owner's lock held (the threads it joins may wait for it).
    void Stop();
    // Runs `tick` on the loop while started, first after `firstMs`; it
    // returns the delay to its next run.
    void Every(uint64_t firstMs, std::function<uint64_t()> tick);

    // Room. Open makes a room current (its events are reported from now
    // on); false while another is. Enter connects it; false when no broker
    // address is known or no room is open. Open may be called under the
    // owner's lock, Enter and Leave not (Leave closes the connection and
    // joins its thread).
    bool Open(const Account& self, const std::string& password, const std::string& room);
    bool Enter(const std::string& name);
    // `generation` 0 leaves whatever room is current; otherwise only that
    // room, if it still is.
    void Leave(uint64_t generation = 0);
    bool InRoom() const;
    bool IsUp() const;
    // Counts the rooms opened; 0 when none is.
    uint64_t RoomGeneration() const;
    // Online members other than self, by user name.
    std::map<std::string, Member> Members() const;

    // The own record: published only when it changes.
    void SetAttribute(const std::string& key, const std::string& value);
    void SetTrack(const std::string& track, const std::string& extra, bool published);
    bool SendTrackData(const std::string& track, const void* data, size_t size);

    // The tracks to receive, by stream key; what is no longer wanted is
    // unsubscribed and what waits of it dropped.
    void Want(std::map<std::string, WantedTrack> wanted);
    // Bytes received per wanted stream since the last call.
    std::map<std::string, uint64_t> TakeReceivedBytes();
    // The latest level of each member heard within `freshMs`, by user name.
    std::map<std::string, int> Levels(uint64_t freshMs) const;

    // Measures the round trip to the broker and grades it (loop thread:
    // it blocks for the handshake).
    int Quality() const;

    // The own video source: started, replaced (a new configuration) or
    // stopped (nullptr). What it did.
    enum class ESourceChange { kNone, kStarted, kReplaced, kStopped };
    ESourceChange UpdateSource(const VideoSourceConfig* config);
    bool SourceRunning() const;

    // Test seam: one device tick now, on the calling thread.
    void CheckDevicesForTesting() { _CheckDevices(); }

private:
    class CRoomRelay;
    friend class CRoomRelay;

    void _OnJoined(uint64_t generation, bool again);
    void _OnRefused(uint64_t generation, int reasonCode);
    void _OnInterrupted(uint64_t generation);
    void _OnMemberJoined(uint64_t generation, const Member& member);
    void _OnMemberUpdated(uint64_t generation, const Member& before, const Member& now);
    void _OnMemberLeft(uint64_t generation, const Member& member, bool dropped);
    void _OnTrackData(uint64_t generation, const Account& sender, const std::string& track,
                      const std::string& payload);
    void _OnAudioLevel(uint64_t generation, const Account& sender, const std::string& payload);
    void _OnDecoded(const std::string& stream, const DecodedFrame& frame);
    void _Schedule(uint64_t dueMs, std::shared_ptr<std::function<uint64_t()>> tick, uint64_t generation);
    void _CheckDevices();
    uint64_t _LevelTick();

    CTaskLoop& m_loop;
    IMediaParticipantEvents* m_events;
    const ParticipantConfig m_config;

    mutable std::mutex m_lock;
    uint64_t m_tickGeneration = 0;  // ends the ticks of an earlier start
    bool m_started = false;
    MachineFacts::Devices m_knownDevices;

    uint64_t m_roomGeneration = 0;
    std::shared_ptr<CRoomRelay> m_relay;  // the current room
    bool m_up = false;
    std::map<std::string, Member> m_members;
    std::map<std::string, std::string> m_attributes;
    std::map<std::string, std::string> m_tracks;               // published, with their extra
    std::map<std::string, WantedTrack> m_wanted;               // by stream key
    std::map<std::string, std::string> m_streamOf;             // "user name/track" -> stream key
    std::map<std::string, uint64_t> m_receivedBytes;           // by stream key
    std::map<std::string, std::pair<int, uint64_t>> m_levels;  // user name -> level, clock time

    std::unique_ptr<CVideoSender> m_source;
    std::unique_ptr<CVideoReceiver> m_receiver;
};

}  // namespace KesRtcNet
