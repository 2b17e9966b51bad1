/*
 * Runs one participant's side of a media room: it keeps the member, level and track tables under
 * m_lock and reports what happens through m_events. Open builds a relay around the room, Enter
 * joins it and Leave takes it apart again. Track payloads arrive from the room, are matched to a
 * wanted stream, decoded by the receiver and handed on as remote frames, while the own source
 * delivers its frames straight to m_events. Each opened room and each Start gets a generation
 * number, so callbacks and ticks left over from an earlier one are ignored. Events are raised with
 * m_lock released.
 */
#include "CMediaParticipant.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "KesClock.h"
#include "Loglane.h"
#include "RtcNetNames.h"

namespace KesRtcNet {

namespace {

// Devices are matched by id alone, so a device that keeps its id but changes otherwise gives no
// entry. Additions (true) come before removals (false): from {a, b} to {b, c} the result is c
// added, then a removed.
void DiffKind(const std::vector<MachineFacts::Device>& before, const std::vector<MachineFacts::Device>& now,
              EDeviceKind kind, std::vector<DeviceChange>& changes) {
    auto contains = [](const std::vector<MachineFacts::Device>& list, const std::string& id) {
        return std::any_of(list.begin(), list.end(),
                           [&id](const MachineFacts::Device& device) { return device.id == id; });
    };
    for (const MachineFacts::Device& device : now) {
        if (!contains(before, device.id)) {
            changes.push_back({kind, device.id, true});
        }
    }
    for (const MachineFacts::Device& device : before) {
        if (!contains(now, device.id)) {
            changes.push_back({kind, device.id, false});
        }
    }
}

// Want fills m_streamOf with this key and _OnTrackData looks it up, so both must build it here.
std::string TrackKey(const std::string& userName, const std::string& track) {
    // A user name is percent-encoded and holds no '/'.
    return userName + "/" + track;
}

}  // namespace

// The result is empty when no id came or went, which _CheckDevices uses to stay quiet.
std::vector<DeviceChange> DiffDevices(const MachineFacts::Devices& before, const MachineFacts::Devices& now) {
    std::vector<DeviceChange> changes;
    DiffKind(before.cameras, now.cameras, EDeviceKind::kCamera, changes);
    DiffKind(before.microphones, now.microphones, EDeviceKind::kMicrophone, changes);
    DiffKind(before.speakers, now.speakers, EDeviceKind::kSpeaker, changes);
    return changes;
}

// A negative time is a failed measurement, as BrokerRoundTripMs returns it. Otherwise the first
// row whose bound lies above the time wins, so the rows must be in ascending order. With bounds
// 100 and 200, a time of 99 takes the first row, 100 the second and 200 falls through to `slower`.
int QualityGrades::Grade(int roundTripMs) const {
    if (roundTripMs < 0) {
        return down;
    }
    for (const auto& [bound, grade] : rows) {
        if (roundTripMs < bound) {
            return grade;
        }
    }
    return slower;
}

// The time is that of one TCP connect, with no data sent, and every failure gives -1. The connect
// is blocking, so the caller waits until it succeeds or fails.
int BrokerRoundTripMs() {
    std::string host;
    int port = 0;
    if (!ReadBrokerAddress(host, port)) {
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    int result = -1;
    // inet_pton takes a numeric IPv4 address only; a host name leaves the result at -1.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) {
        uint64_t start = KesClock::NowMs();
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            result = static_cast<int>(KesClock::NowMs() - start);
        }
    }
    close(fd);
    return result;
}

// The events of one room, stamped with the room's generation: those of a
// room that is no longer current are dropped by the participant.
class CMediaParticipant::CRoomRelay : public IRoomEvents {
public:
    // The room gets this relay as its event sink. m_owner and m_generation are declared before
    // m_room, so they are already set when the room is built.
    CRoomRelay(CMediaParticipant* owner, uint64_t generation, const Account& self,
               const std::string& password, const std::string& room)
        : m_owner(owner), m_generation(generation), m_room(self, password, room, this) {}

    CRoom& Room() { return m_room; }
    uint64_t Generation() const { return m_generation; }

private:
    void OnRoomJoined(bool again) override { m_owner->_OnJoined(m_generation, again); }
    void OnRoomRefused(int reasonCode) override { m_owner->_OnRefused(m_generation, reasonCode); }
    void OnRoomInterrupted() override { m_owner->_OnInterrupted(m_generation); }
    void OnMemberJoined(const Member& member) override { m_owner->_OnMemberJoined(m_generation, member); }
    void OnMemberUpdated(const Member& before, const Member& now) override {
        m_owner->_OnMemberUpdated(m_generation, before, now);
    }
    void OnMemberLeft(const Member& member, bool dropped) override {
        m_owner->_OnMemberLeft(m_generation, member, dropped);
    }
    void OnTrackData(const Account& sender, const std::string& track, const std::string& payload) override {
        m_owner->_OnTrackData(m_generation, sender, track, payload);
    }
    void OnAudioLevel(const Account& sender, const std::string& payload) override {
        m_owner->_OnAudioLevel(m_generation, sender, payload);
    }

    CMediaParticipant* m_owner;
    // Const, so the room's callbacks can read it without taking a lock.
    const uint64_t m_generation;
    // Last: its network thread ends before the rest goes.
    CRoom m_room;
};

// m_events is used without a null check, also from the threads of the receiver and the source, so
// it must be valid until Stop has ended both.
CMediaParticipant::CMediaParticipant(CTaskLoop& loop, IMediaParticipantEvents* events,
                                     ParticipantConfig config)
    : m_loop(loop), m_events(events), m_config(std::move(config)) {
    // Decoded frames go through _OnDecoded, which filters out streams that are no longer wanted;
    // the callbacks of the source below have no such filter.
    m_receiver = std::make_unique<CVideoReceiver>(
        [this](const std::string& stream, const DecodedFrame& frame) { _OnDecoded(stream, frame); });
    m_source = std::make_unique<CVideoSender>(
        [this](const std::string& track, const std::string& frame) { m_events->OnSourceFrame(track, frame); },
        [this](const DecodedFrame& frame) { m_events->OnLocalFrame(frame); });
}

CMediaParticipant::~CMediaParticipant() {
    Stop();
}

// A second call while started does nothing. The ticks are posted after the lock is released.
void CMediaParticipant::Start() {
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_started) {
            return;
        }
        m_started = true;
        // The new number separates these ticks from those of an earlier Start that may still be
        // queued.
        generation = ++m_tickGeneration;
        // The baseline for _CheckDevices: devices present now are not reported as added later.
        m_knownDevices = MachineFacts::ReadDevices();
    }
    uint64_t now = KesClock::NowMs();
    // Shared, because each run on the loop hands the same function on to the next posting.
    auto level = std::make_shared<std::function<uint64_t()>>([this] { return _LevelTick(); });
    auto quality = std::make_shared<std::function<uint64_t()>>([this] {
        m_events->OnQualityTick();
        return m_config.qualityMs;
    });
    auto devices = std::make_shared<std::function<uint64_t()>>([this] {
        _CheckDevices();
        return m_config.deviceMs;
    });
    // Each tick first runs one full period after Start, not at once.
    _Schedule(now + m_config.levelMs, level, generation);
    _Schedule(now + m_config.qualityMs, quality, generation);
    _Schedule(now + m_config.deviceMs, devices, generation);
}

// Leaves the room first, so that no new payloads reach the receiver when it is ended. The source
// and the receiver are made only in the constructor, so they stay gone afterwards: UpdateSource
// then returns kNone and _OnTrackData drops its data. A repeated call finds nothing left to end.
void CMediaParticipant::Stop() {
    Leave();
    std::unique_ptr<CVideoSender> source;
    std::unique_ptr<CVideoReceiver> receiver;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_started = false;
        // A tick still queued on the loop sees the changed number and neither runs nor posts
        // itself again.
        ++m_tickGeneration;
        source = std::move(m_source);
        receiver = std::move(m_receiver);
    }
    // Joined here, with no lock held: their callbacks may be waiting for
    // the owner's.
    source.reset();
    if (receiver) {
        receiver->Stop();
    }
}

// Runs `tick` on the loop after firstMs and then after as many milliseconds as each run returns.
// It lasts until the next Stop, and a call before Start is ignored.
void CMediaParticipant::Every(uint64_t firstMs, std::function<uint64_t()> tick) {
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_started) {
            return;
        }
        generation = m_tickGeneration;
    }
    _Schedule(KesClock::NowMs() + firstMs, std::make_shared<std::function<uint64_t()>>(std::move(tick)),
              generation);
}

// Posts one run, which posts the next. The delay counts from the end of the tick, so slow ticks
// move the later ones back instead of piling up: due at 1000, taking 30 and returning 100, the
// next is due at 1130.
void CMediaParticipant::_Schedule(uint64_t dueMs, std::shared_ptr<std::function<uint64_t()>> tick,
                                  uint64_t generation) {
    m_loop.PostAt(dueMs, [this, tick, generation] {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (generation != m_tickGeneration) {
                return;
            }
        }
        // Called with the lock released, because ticks such as _LevelTick and _CheckDevices take
        // m_lock themselves.
        uint64_t next = (*tick)();
        _Schedule(KesClock::NowMs() + next, tick, generation);
    });
}

void CMediaParticipant::_CheckDevices() {
    MachineFacts::Devices now = MachineFacts::ReadDevices();
    std::vector<DeviceChange> changes;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Comparing and replacing the list under one lock means that a change is reported once.
        changes = DiffDevices(m_knownDevices, now);
        m_knownDevices = std::move(now);
    }
    if (!changes.empty()) {
        m_events->OnDevicesChanged(changes);
    }
}

// The level is asked for on every tick, in a room or not; a negative one means there is nothing to
// send. It goes out only while the room is up.
uint64_t CMediaParticipant::_LevelTick() {
    int level = m_events->OnLevelTick();
    std::shared_ptr<CRoomRelay> relay;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_up) {
            // The copied pointer keeps the room alive during the send below, even if Leave runs
            // meanwhile.
            relay = m_relay;
        }
    }
    if (relay && level >= 0) {
        relay->Room().SendAudioLevel(std::to_string(level));
    }
    return m_config.levelMs;
}

// Each call makes a new connection and blocks for it, so the caller should be a thread that can
// wait. No lock is held meanwhile.
int CMediaParticipant::Quality() const {
    return m_config.grades.Grade(BrokerRoundTripMs());
}

// ---- room ----------------------------------------------------------------------

bool CMediaParticipant::Open(const Account& self, const std::string& password, const std::string& room) {
    // Only prepares the room; Enter does the joining. With a room already open it returns false
    // and changes nothing, so Leave has to come first.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_relay) {
        return false;
    }
    // The number must not be 0 for a live room: RoomGeneration returns 0 for no room and Leave
    // takes 0 as any room.
    m_relay = std::make_shared<CRoomRelay>(this, ++m_roomGeneration, self, password, room);
    m_up = false;
    m_members.clear();
    // SetAttribute and SetTrack skip values that these tables already hold. Entries of the last
    // room would keep the new one from being told.
    m_attributes.clear();
    m_tracks.clear();
    m_levels.clear();
    m_receivedBytes.clear();
    return true;
}

bool CMediaParticipant::Enter(const std::string& name) {
    std::shared_ptr<CRoomRelay> relay;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        relay = m_relay;
    }
    // Joined with the lock released, since the room's callbacks take it. False also means that no
    // room is open.
    return relay && relay->Room().Join(name);
}

// With 0 it leaves whichever room is open, otherwise only the room of that generation. A caller
// acting on an older room thus cannot close the one opened since.
void CMediaParticipant::Leave(uint64_t generation) {
    std::shared_ptr<CRoomRelay> relay;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_relay || (generation != 0 && m_relay->Generation() != generation)) {
            return;
        }
        // From here on the room's callbacks find no matching relay and are dropped, although its
        // thread may still be running.
        relay = std::move(m_relay);
        m_relay.reset();
        m_up = false;
        for (const auto& [stream, wanted] : m_wanted) {
            if (m_receiver) {
                // This takes the receiver's lock inside m_lock. The opposite order does not occur,
                // because the receiver releases its own lock before it calls _OnDecoded.
                m_receiver->Drop(stream);
            }
        }
        m_wanted.clear();
        m_streamOf.clear();
        m_members.clear();
        m_levels.clear();
        m_receivedBytes.clear();
    }
    // Must stay outside the lock: a callback on the room's thread may be waiting for m_lock while
    // this call waits for that thread.
    relay->Room().Leave();
}

// True from Open until Leave, also while the join is pending, refused or interrupted; IsUp tells
// whether the room is joined.
bool CMediaParticipant::InRoom() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<bool>(m_relay);
}

bool CMediaParticipant::IsUp() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_up;
}

// The value to hand to Leave later, so that it closes this very room; 0 when none is open.
uint64_t CMediaParticipant::RoomGeneration() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_relay ? m_relay->Generation() : 0;
}

std::map<std::string, Member> CMediaParticipant::Members() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_members;
}

// An empty value removes the attribute. Only real changes reach the room, and without an open room
// the call is ignored.
void CMediaParticipant::SetAttribute(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_relay) {
        return;
    }
    auto found = m_attributes.find(key);
    // A key not in the table counts as empty: clearing an unknown key does nothing, nor does
    // setting "1" over "1", while clearing a stored "1" goes on to the room.
    if (found != m_attributes.end() ? found->second == value : value.empty()) {
        return;
    }
    if (value.empty()) {
        m_attributes.erase(key);
    } else {
        m_attributes[key] = value;
    }
    // Called under the lock, so the room sees changes in the order in which the table took them.
    // The room must not call back into this object from here, as m_lock is not recursive.
    m_relay->Room().SetAttribute(key, value);
}

void CMediaParticipant::SetTrack(const std::string& track, const std::string& extra, bool published) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_relay) {
        return;
    }
    auto found = m_tracks.find(track);
    // Nothing to do when the track is already published with the same extra, or is to be withdrawn
    // but was never published. After this check `found` is a valid entry wherever it is erased.
    if (published ? (found != m_tracks.end() && found->second == extra) : found == m_tracks.end()) {
        return;
    }
    if (published) {
        m_tracks[track] = extra;
    } else {
        m_tracks.erase(found);
    }
    m_relay->Room().SetTrack(track, extra, published);
}

bool CMediaParticipant::SendTrackData(const std::string& track, const void* data, size_t size) {
    std::shared_ptr<CRoomRelay> relay;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        relay = m_relay;
    }
    // Sent with the lock released; the local pointer keeps the room alive if Leave runs at the
    // same time.
    return relay && relay->Room().SendTrackData(track, data, size);
}

// The pattern of the handlers below: check the generation and change the tables under the lock,
// then raise the event without it, so that a handler may call back into this object.
void CMediaParticipant::_OnJoined(uint64_t generation, bool again) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_relay || m_relay->Generation() != generation) {
            return;
        }
        m_up = true;
    }
    m_events->OnJoined(again);
}

void CMediaParticipant::_OnRefused(uint64_t generation, int reasonCode) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_relay || m_relay->Generation() != generation) {
            return;
        }
        // The relay stays, so InRoom remains true and Open keeps failing until someone calls
        // Leave.
        m_up = false;
    }
    m_events->OnRefused(reasonCode);
}

void CMediaParticipant::_OnInterrupted(uint64_t generation) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_relay || m_relay->Generation() != generation) {
            return;
        }
        // Members and wanted tracks are kept over an interruption; only the sending of levels
        // pauses until _OnJoined sets the flag again.
        m_up = false;
    }
    m_events->OnInterrupted();
}

void CMediaParticipant::_OnMemberJoined(uint64_t generation, const Member& member) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_relay || m_relay->Generation() != generation) {
            return;
        }
        // Assignment, so a member announced twice replaces its entry.
        m_members[member.userName] = member;
    }
    m_events->OnMemberJoined(member);
}

void CMediaParticipant::_OnMemberUpdated(uint64_t generation, const Member& before, const Member& now) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_relay || m_relay->Generation() != generation) {
            return;
        }
        m_members[now.userName] = now;
    }
    m_events->OnMemberUpdated(before, now);
}

void CMediaParticipant::_OnMemberLeft(uint64_t generation, const Member& member, bool dropped) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_relay || m_relay->Generation() != generation) {
            return;
        }
        m_members.erase(member.userName);
        // Without this, Levels could go on reporting someone who has left. The wanted tracks of
        // that member stay until the next Want.
        m_levels.erase(member.userName);
    }
    m_events->OnMemberLeft(member, dropped);
}

void CMediaParticipant::_OnAudioLevel(uint64_t generation, const Account& sender,
                                      const std::string& payload) {
    // One to three digits pass, which keeps std::stoi from throwing on empty, non-numeric or
    // overlong input. "007" is read as 7; "-5" and "1000" are ignored.
    if (payload.empty() || payload.size() > 3 ||
        payload.find_first_not_of("0123456789") != std::string::npos) {
        return;  // a level is a small decimal number
    }
    // Caps a level above the configured maximum; with a maximum of 100, "250" counts as 100.
    int level = std::min(m_config.maxLevel, std::stoi(payload));
    std::string userName = sender.UserName();
    std::lock_guard<std::mutex> guard(m_lock);
    // The sender must be a known member, or a level that arrives after the member left would bring
    // the entry back.
    if (m_relay && m_relay->Generation() == generation && m_members.count(userName) != 0) {
        m_levels[userName] = {level, KesClock::NowMs()};
    }
}

std::map<std::string, int> CMediaParticipant::Levels(uint64_t freshMs) const {
    std::map<std::string, int> levels;
    uint64_t now = KesClock::NowMs();
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [userName, level] : m_levels) {
        // The limit is inclusive: with freshMs 500, a level stamped 1000 still counts at 1500 but
        // not at 1501. Old entries are skipped here, not erased.
        if (now - level.second <= freshMs) {
            levels[userName] = level.first;
        }
    }
    return levels;
}

// ---- wanted tracks -------------------------------------------------------------

void CMediaParticipant::Want(std::map<std::string, WantedTrack> wanted) {
    // `wanted` is the complete new set, keyed by stream, and the room is told only the differences
    // from the last one. An empty map ends all subscriptions.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_relay) {
        return;
    }
    CRoom& room = m_relay->Room();
    // Removals must come before additions. If a track moves from stream "a" to "b", this loop
    // erases its key and the next one maps it to "b"; in the other order the erase would remove
    // the new mapping.
    for (const auto& [stream, track] : m_wanted) {
        auto found = wanted.find(stream);
        if (found == wanted.end() || found->second != track) {
            room.WantTrack(track.userName, track.track, false);
            m_streamOf.erase(TrackKey(track.userName, track.track));
            m_receivedBytes.erase(stream);
            if (m_receiver) {
                // Frames still queued from the old track would otherwise appear under a stream
                // that now shows another one.
                m_receiver->Drop(stream);
            }
        }
    }
    for (const auto& [stream, track] : wanted) {
        auto found = m_wanted.find(stream);
        if (found == m_wanted.end() || found->second != track) {
            room.WantTrack(track.userName, track.track, true);
            m_streamOf[TrackKey(track.userName, track.track)] = stream;
        }
    }
    // Replaced last, since both loops compare against the old set.
    m_wanted = std::move(wanted);
}

std::map<std::string, uint64_t> CMediaParticipant::TakeReceivedBytes() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::map<std::string, uint64_t> bytes;
    // The swap empties the table, so each call returns the bytes since the previous one. A stream
    // that received nothing is absent, not 0.
    bytes.swap(m_receivedBytes);
    return bytes;
}

// Runs on the room's thread and finds the local stream name for the sender's track. Decoding also
// happens on this thread, inside Push.
void CMediaParticipant::_OnTrackData(uint64_t generation, const Account& sender, const std::string& track,
                                     const std::string& payload) {
    std::string stream;
    CVideoReceiver* receiver;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_relay || m_relay->Generation() != generation || !m_receiver) {
            return;
        }
        auto found = m_streamOf.find(TrackKey(sender.UserName(), track));
        if (found == m_streamOf.end()) {
            return;  // a frame still in flight after a switch
        }
        stream = found->second;
        // Counts the whole payload before it is decoded, so frames that turn out bad or get
        // dropped from the queue count as well.
        m_receivedBytes[stream] += payload.size();
        receiver = m_receiver.get();
    }
    // Decoded outside the lock. The receiver outlives this room's network
    // thread: Stop leaves the room (joining that thread) before it ends the
    // receiver.
    receiver->Push(stream, payload);
}

// Called on the receiver's thread. A frame already taken from the queue is beyond the reach of
// Drop, so the wanted set is checked once more here.
void CMediaParticipant::_OnDecoded(const std::string& stream, const DecodedFrame& frame) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_wanted.count(stream) == 0) {
            return;  // switched off while it was decoded
        }
    }
    m_events->OnRemoteFrame(stream, frame);
}

// ---- own video ------------------------------------------------------------------

CMediaParticipant::ESourceChange CMediaParticipant::UpdateSource(const VideoSourceConfig* config) {
    // Null means no source. The result tells what happened: kNone when the source already was as
    // asked, or after Stop. The sender's Start and Stop only set state and wake its thread, so
    // calling them under m_lock does not wait for a frame in progress.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_source) {
        return ESourceChange::kNone;
    }
    bool running = m_source->IsRunning();
    if (config == nullptr) {
        if (!running) {
            return ESourceChange::kNone;
        }
        m_source->Stop();
        return ESourceChange::kStopped;
    }
    if (running) {
        VideoSourceConfig current = m_source->Config();
        // An unchanged source is left running rather than restarted. Tracks are compared in order,
        // so the same tracks in another order count as a change.
        bool same = current.kind == config->kind && current.sourceId == config->sourceId &&
                    current.fps == config->fps && current.left == config->left &&
                    current.top == config->top && current.width == config->width &&
                    current.height == config->height && current.tracks.size() == config->tracks.size() &&
                    current.jpeg == config->jpeg;
        // The sizes were compared above, and the loop does not run when they differ, so the index
        // is valid in both lists.
        for (size_t i = 0; same && i < config->tracks.size(); ++i) {
            same = current.tracks[i].track == config->tracks[i].track &&
                   current.tracks[i].width == config->tracks[i].width &&
                   current.tracks[i].height == config->tracks[i].height;
        }
        if (same) {
            return ESourceChange::kNone;
        }
    }
    // A running source needs no Stop first; the sender notices the new configuration by its
    // generation.
    m_source->Start(*config);
    return running ? ESourceChange::kReplaced : ESourceChange::kStarted;
}

bool CMediaParticipant::SourceRunning() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_source && m_source->IsRunning();
}

}  // namespace KesRtcNet
