#include "CLiveRoomSdk.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CRenderSinks.h"
#include "CVideoRenderTarget.h"
#include "KesClock.h"
#include "Loglane.h"
#include "RtcNetNames.h"

namespace KesZego {

using KesRtcNet::SMember;

namespace {

constexpr uint64_t kQualityMs = 3000;
constexpr uint64_t kLevelMs = 200;
constexpr uint64_t kDeviceMs = 2000;
constexpr uint64_t kLevelFreshMs = 600;
// The level of a working microphone: the machine has no sound here.
constexpr int kMicLevel = 50;

// The round trip of a TCP handshake with the broker, in ms; -1 when none.
int BrokerRoundTrip() {
    std::string host;
    int port = 0;
    if (!KesRtcNet::ReadBrokerAddress(host, port)) {
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    int result = -1;
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) {
        auto start = std::chrono::steady_clock::now();
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            result = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    close(fd);
    return result;
}

// Grades: 0 excellent, 1 good, 2 medium, 3 poor.
int QualityOf(int roundTripMs) {
    if (roundTripMs < 0) {
        return 3;
    }
    if (roundTripMs < 50) {
        return 0;
    }
    return roundTripMs < 150 ? 1 : (roundTripMs < 400 ? 2 : 3);
}

std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

// A decimal user id gives the source id that pictures carry; any other id
// gives 0.
uint32_t SourceIdOf(const std::string& userId) {
    if (userId.empty() || userId.size() > 10 || userId.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    unsigned long long value = std::stoull(userId);
    return value > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(value);
}

const MachineFacts::Device* FindDevice(const std::vector<MachineFacts::Device>& list, const std::string& id) {
    for (const MachineFacts::Device& device : list) {
        if (device.id == id) {
            return &device;
        }
    }
    return nullptr;
}

std::string DefaultOf(const std::vector<MachineFacts::Device>& list) {
    for (const MachineFacts::Device& device : list) {
        if (device.isDefault) {
            return device.id;
        }
    }
    return list.empty() ? std::string() : list.front().id;
}

KesRtcNet::SPicture Scale(const KesRtcNet::SPicture& source, int width, int height) {
    if (width == source.width && height == source.height) {
        return source;
    }
    KesRtcNet::SPicture target;
    target.width = width;
    target.height = height;
    target.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        int sy = static_cast<int>(static_cast<int64_t>(y) * source.height / height);
        for (int x = 0; x < width; ++x) {
            int sx = static_cast<int>(static_cast<int64_t>(x) * source.width / width);
            memcpy(&target.rgb[(static_cast<size_t>(y) * width + x) * 3],
                   &source.rgb[(static_cast<size_t>(sy) * source.width + sx) * 3], 3);
        }
    }
    return target;
}

uint8_t Clamp(int value) {
    return static_cast<uint8_t>(std::min(255, std::max(0, value)));
}

// The picture of a frame whose layout agrees with its length; false (and
// nothing read) otherwise.
bool ToPicture(const char* data, int length, const AVE::VideoCaptureFormat& format, KesRtcNet::SPicture& picture) {
    int width = format.width, height = format.height;
    if (data == nullptr || length <= 0 || width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        return false;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    if (format.pixel_format == AVE::PIXEL_FORMAT_BGRA32) {
        int64_t stride = format.strides[0];
        if (stride < static_cast<int64_t>(width) * 4 || stride * height != length) {
            return false;
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = bytes + y * stride;
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
                pixel[0] = row[x * 4 + 2];
                pixel[1] = row[x * 4 + 1];
                pixel[2] = row[x * 4];
            }
        }
        return true;
    }
    if (format.pixel_format == AVE::PIXEL_FORMAT_I420) {
        int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        int64_t sy = format.strides[0], su = format.strides[1], sv = format.strides[2];
        if (sy < width || su < chromaWidth || sv < chromaWidth ||
            sy * height + (su + sv) * chromaHeight != length) {
            return false;
        }
        const uint8_t* planeY = bytes;
        const uint8_t* planeU = planeY + sy * height;
        const uint8_t* planeV = planeU + su * chromaHeight;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int c = planeY[y * sy + x] - 16;
                int d = planeU[(y / 2) * su + x / 2] - 128;
                int e = planeV[(y / 2) * sv + x / 2] - 128;
                uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
                pixel[0] = Clamp((298 * c + 409 * e + 128) >> 8);
                pixel[1] = Clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
                pixel[2] = Clamp((298 * c + 516 * d + 128) >> 8);
            }
        }
        return true;
    }
    return false;
}

}  // namespace

// ---- the auxiliary channel's client ---------------------------------------------------

void CAuxClient::OnError(const char* reason) {
    m_sdk->Log("aux capture error: %s", reason != nullptr ? reason : "");
}

void CAuxClient::Destroy() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_active = false;
}

void CAuxClient::SetFillMode(int mode) {
    m_sdk->Log("aux capture fill mode %d", mode);
}

void CAuxClient::Activate() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_active = true;
}

bool CAuxClient::IsActive() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_active;
}

void CAuxClient::OnIncomingCapturedData(const char* data, int length, const AVE::VideoCaptureFormat& format,
                                        unsigned long long, unsigned int) {
    if (!IsActive()) {
        m_sdk->Log("aux frame after the client's release dropped");
        return;
    }
    KesRtcNet::SPicture picture;
    if (!ToPicture(data, length, format, picture)) {
        KesRtcNet::CRenderSinks::Instance().CountBadFrame();
        m_sdk->Log("aux frame %dx%d format %d with %d bytes disagrees with its layout: dropped", format.width,
                   format.height, static_cast<int>(format.pixel_format), length);
        return;
    }
    m_sdk->OnAuxFrame(std::move(picture));
}

// ---- the SDK ----------------------------------------------------------------------

CLiveRoomSdk& CLiveRoomSdk::Instance() {
    // The render sinks outlive the SDK, whose threads render into them.
    KesRtcNet::CRenderSinks::Instance();
    static CLiveRoomSdk sdk;
    return sdk;
}

CLiveRoomSdk::CLiveRoomSdk() : m_auxClient(this) {}

CLiveRoomSdk::~CLiveRoomSdk() {
    UnInitSDK();
}

void CLiveRoomSdk::Log(const char* format, ...) {
    std::lock_guard<std::mutex> guard(m_logLock);
    if (m_logPath.empty()) {
        return;
    }
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::ofstream out(m_logPath, std::ios::app);
    out << line << "\n";
}

template <typename F>
void CLiveRoomSdk::_Emit(F call) {
    if (!m_loop) {
        return;
    }
    m_loop->Post([this, call] {
        std::unique_lock<std::mutex> guard(m_lock);
        call(guard);
    });
}

bool CLiveRoomSdk::SetLogDir(const char* dir, const char* name) {
    if (dir == nullptr || dir[0] == '\0') {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::filesystem::path path = std::filesystem::path(dir) / (name != nullptr && name[0] != '\0' ? name : "zegoliveroom.log");
    {
        std::lock_guard<std::mutex> guard(m_logLock);
        m_logPath = path.string();
    }
    return std::ofstream(path, std::ios::app).good();
}

void CLiveRoomSdk::SetUseTestEnv(bool useTestEnv) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_testEnv = useTestEnv;
}

bool CLiveRoomSdk::SetConfig(const char* config) {
    if (config == nullptr || strchr(config, '=') == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_config.insert(config);
    return true;
}

bool CLiveRoomSdk::InitSDK(unsigned int appId, const unsigned char* sign, int length) {
    if (sign == nullptr || length <= 0) {
        return false;
    }
    std::string password;
    char digits[3];
    for (int i = 0; i < length; ++i) {
        snprintf(digits, sizeof(digits), "%02x", sign[i]);
        password += digits;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_appId = appId;
    m_password = password;
    if (!m_loop) {
        m_loop = std::make_unique<KesRtcNet::CTaskLoop>();
        m_receiver = std::make_unique<KesRtcNet::CVideoReceiver>(
            [this](const std::string& stream, const KesRtcNet::SDecodedFrame& frame) { _OnRemoteFrame(stream, frame); });
        m_sender = std::make_unique<KesRtcNet::CVideoSender>(
            [this](const std::string& track, const std::string& frame) { _Send(track, frame); },
            [this](const KesRtcNet::SDecodedFrame& frame) { _OnLocalFrame(frame); });
        MachineFacts::Devices devices = MachineFacts::ReadDevices();
        m_knownDevices = devices;
        m_cameraId = DefaultOf(devices.cameras);
        m_microphoneId = DefaultOf(devices.microphones);
        m_speakerId = DefaultOf(devices.speakers);
        uint64_t generation = ++m_generation;
        uint64_t now = KesClock::NowMs();
        m_loop->PostAt(now + kQualityMs, [this, generation] { _QualityTick(generation); });
        m_loop->PostAt(now + kLevelMs, [this, generation] { _LevelTick(generation); });
        m_loop->PostAt(now + kDeviceMs, [this, generation] { _DeviceTick(generation); });
    }
    m_initialized = true;
    m_initPending = true;
    _DeliverInitLocked();
    return true;
}

void CLiveRoomSdk::_DeliverInitLocked() {
    // The outcome goes to the room callback; one set later still gets it.
    if (!m_initPending || m_roomCallback == nullptr || !m_loop) {
        return;
    }
    m_initPending = false;
    _Emit([](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
        guard.unlock();
        if (callback != nullptr) {
            callback->OnInitSDK(0);
        }
    });
}

bool CLiveRoomSdk::UnInitSDK() {
    LogoutRoom();
    StopPublishing(AV::PUBLISH_CHN_AUX);
    std::unique_ptr<KesRtcNet::CTaskLoop> loop;
    std::unique_ptr<KesRtcNet::CVideoSender> sender;
    std::unique_ptr<KesRtcNet::CVideoReceiver> receiver;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_generation;
        m_initialized = false;
        m_initPending = false;
        m_publisher = nullptr;
        m_player = nullptr;
        m_roomCallback = nullptr;
        m_deviceCallback = nullptr;
        m_levelCallback = nullptr;
        m_levelMonitor = false;
        m_plays.clear();
        for (SChannel& channel : m_channels) {
            channel = SChannel();
        }
        m_cameraEnabled = true;
        m_micEnabled = true;
        m_firstLocalFrame = false;
        loop = std::move(m_loop);
        sender = std::move(m_sender);
        receiver = std::move(m_receiver);
    }
    // The SDK's threads end here and are joined; the event thread last, as
    // the device of the auxiliary channel is stopped there.
    sender.reset();
    if (receiver) {
        receiver->Stop();
    }
    if (loop) {
        loop->Stop();
    }
    return true;
}

bool CLiveRoomSdk::SetUser(const char* userId, const char* userName) {
    if (userId == nullptr || userId[0] == '\0') {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_userId = userId;
    m_userName = Text(userName);
    m_sourceId = SourceIdOf(m_userId);
    return true;
}

bool CLiveRoomSdk::SetPublisherCallback(LIVEROOM::ILivePublisherCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_publisher = callback;
    return true;
}

bool CLiveRoomSdk::SetPlayerCallback(LIVEROOM::ILivePlayerCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_player = callback;
    return true;
}

bool CLiveRoomSdk::SetRoomCallback(LIVEROOM::IRoomCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_roomCallback = callback;
    _DeliverInitLocked();
    return true;
}

bool CLiveRoomSdk::SetDeviceCallback(AV::IZegoDeviceStateCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_deviceCallback = callback;
    return true;
}

bool CLiveRoomSdk::SetSoundLevelCallback(SOUNDLEVEL::IZegoSoundLevelCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_levelCallback = callback;
    return true;
}

bool CLiveRoomSdk::SetSoundLevelMonitor(bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialized) {
        return false;
    }
    m_levelMonitor = on;
    return true;
}

std::string CLiveRoomSdk::_UserNameLocked() const {
    return KesRtcNet::SAccount{KesRtcNet::kServiceZego, std::to_string(m_appId), m_userId}.UserName();
}

// ---- room -----------------------------------------------------------------------

bool CLiveRoomSdk::LoginRoom(const char* roomId, int role, const char* roomName) {
    (void)role;
    std::shared_ptr<KesRtcNet::CRoom> room;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_initialized || m_userId.empty() || roomId == nullptr || roomId[0] == '\0' || m_room) {
            return false;
        }
        std::string host;
        int port = 0;
        if (!KesRtcNet::ReadBrokerAddress(host, port)) {
            return false;
        }
        m_roomId = roomId;
        m_roomUp = false;
        m_everUp = false;
        m_members.clear();
        m_levels.clear();
        room = std::make_shared<KesRtcNet::CRoom>(
            KesRtcNet::SAccount{KesRtcNet::kServiceZego, std::to_string(m_appId), m_userId}, m_password, m_roomId,
            this);
        m_room = room;
        name = m_userName.empty() ? m_userId : m_userName;
        _PublishStateLocked();
        _UpdateTracksLocked();
    }
    Log("LoginRoom: room of %zu bytes, room name of %zu bytes", strlen(roomId), strlen(Text(roomName).c_str()));
    if (!room->Join(name)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_room.reset();
        return false;
    }
    return true;
}

bool CLiveRoomSdk::LogoutRoom() {
    std::shared_ptr<KesRtcNet::CRoom> room;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        room = std::move(m_room);
        m_room.reset();
        if (!room) {
            return true;
        }
        m_roomUp = false;
        for (auto& [stream, play] : m_plays) {
            if (!play.publisher.empty() && m_receiver) {
                m_receiver->Drop(stream);
            }
            play.publisher.clear();
        }
        m_members.clear();
        m_levels.clear();
    }
    room->Leave();
    Log("LogoutRoom");
    return true;
}

void CLiveRoomSdk::_EmitStreams(LIVEROOM::ZegoStreamUpdateType type, std::vector<SStream> streams) {
    if (streams.empty()) {
        return;
    }
    std::string roomId = m_roomId;
    _Emit([type, streams, roomId](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
        guard.unlock();
        if (callback == nullptr) {
            return;
        }
        std::vector<LIVEROOM::ZegoStreamInfo> infos;
        for (const SStream& stream : streams) {
            infos.push_back({stream.userId.c_str(), stream.userName.c_str(), stream.streamId.c_str(),
                             stream.extra.c_str()});
        }
        callback->OnStreamUpdated(type, infos.data(), static_cast<unsigned int>(infos.size()), roomId.c_str());
    });
}

void CLiveRoomSdk::OnRoomJoined(bool) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_room) {
        return;
    }
    bool again = m_everUp;
    m_everUp = true;
    m_roomUp = true;
    _PublishStateLocked();
    _UpdateTracksLocked();
    _UpdateSubscriptionsLocked();
    std::string roomId = m_roomId;
    if (again) {
        Log("room connection back");
        _Emit([roomId](std::unique_lock<std::mutex>& guard) {
            LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
            guard.unlock();
            if (callback != nullptr) {
                callback->OnReconnect(0, roomId.c_str());
            }
        });
        return;
    }
    std::vector<SStream> streams;
    for (const auto& [user, member] : m_members) {
        for (const auto& [stream, extra] : member.tracks) {
            streams.push_back({member.account.account, member.name, stream, extra});
        }
    }
    Log("logged into the room with %zu streams", streams.size());
    _Emit([roomId, streams](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
        guard.unlock();
        if (callback == nullptr) {
            return;
        }
        std::vector<LIVEROOM::ZegoStreamInfo> infos;
        for (const SStream& stream : streams) {
            infos.push_back({stream.userId.c_str(), stream.userName.c_str(), stream.streamId.c_str(),
                             stream.extra.c_str()});
        }
        callback->OnLoginRoom(0, roomId.c_str(), infos.data(), static_cast<unsigned int>(infos.size()));
    });
}

void CLiveRoomSdk::OnRoomRefused(int reasonCode) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_room) {
        return;
    }
    Log("login refused by the network (%d)", reasonCode);
    std::string roomId = m_roomId;
    std::shared_ptr<KesRtcNet::CRoom> room = m_room;
    _Emit([roomId, room](std::unique_lock<std::mutex>& guard) {
        CLiveRoomSdk& sdk = CLiveRoomSdk::Instance();
        // The refused room goes away here, off its own network thread.
        bool current = sdk.m_room == room;
        if (current) {
            sdk.m_room.reset();
        }
        LIVEROOM::IRoomCallback* callback = sdk.m_roomCallback;
        guard.unlock();
        if (current) {
            room->Leave();
        }
        if (callback != nullptr) {
            callback->OnLoginRoom(LIVEROOM::kLoginRefused, roomId.c_str(), nullptr, 0);
        }
    });
}

void CLiveRoomSdk::OnRoomInterrupted() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_room) {
        return;
    }
    m_roomUp = false;
    Log("room connection interrupted");
    std::string roomId = m_roomId;
    _Emit([roomId](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
        guard.unlock();
        if (callback != nullptr) {
            callback->OnTempBroken(0, roomId.c_str());
        }
    });
}

// A stream id has one publisher, as on the service: the member who had it
// first keeps it while he publishes it, and another member advertising the
// same id is not taken for its publisher. The record kept for a member holds
// only the streams that are his.
SMember CLiveRoomSdk::_OwnTracksLocked(const SMember& member, const SMember* before) {
    SMember own = member;
    for (auto track = own.tracks.begin(); track != own.tracks.end();) {
        bool taken = false;
        for (const auto& [user, other] : m_members) {
            if (user != member.userName && other.tracks.count(track->first) != 0) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            ++track;
            continue;
        }
        if (before == nullptr || before->tracks.count(track->first) == 0) {
            Log("stream %s is published by another user already; a second publisher was ignored",
                track->first.c_str());
        }
        track = own.tracks.erase(track);
    }
    return own;
}

void CLiveRoomSdk::OnMemberJoined(const SMember& joined) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_room) {
        return;
    }
    const SMember member = _OwnTracksLocked(joined, nullptr);
    m_members[member.userName] = member;
    _UpdateSubscriptionsLocked();
    if (m_everUp) {
        std::vector<SStream> added;
        for (const auto& [stream, extra] : member.tracks) {
            added.push_back({member.account.account, member.name, stream, extra});
        }
        _EmitStreams(LIVEROOM::StreamAdded, added);
    }
}

void CLiveRoomSdk::OnMemberUpdated(const SMember& before, const SMember& updated) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_room) {
        return;
    }
    KesRtcNet::SMember known =
        m_members.count(updated.userName) ? m_members[updated.userName] : _OwnTracksLocked(before, &before);
    const SMember now = _OwnTracksLocked(updated, &before);
    m_members[now.userName] = now;
    _UpdateSubscriptionsLocked();
    if (m_everUp) {
        std::vector<SStream> added, deleted;
        for (const auto& [stream, extra] : now.tracks) {
            if (known.tracks.count(stream) == 0) {
                added.push_back({now.account.account, now.name, stream, extra});
            }
        }
        for (const auto& [stream, extra] : known.tracks) {
            if (now.tracks.count(stream) == 0) {
                deleted.push_back({now.account.account, now.name, stream, extra});
            }
        }
        _EmitStreams(LIVEROOM::StreamDeleted, deleted);
        _EmitStreams(LIVEROOM::StreamAdded, added);
    }
    auto muted = [](const SMember& member, const char* key) {
        auto found = member.attributes.find(key);
        return found != member.attributes.end() && found->second == "muted";
    };
    bool audio = muted(now, "audio"), video = muted(now, "video");
    bool audioChanged = audio != muted(known, "audio"), videoChanged = video != muted(known, "video");
    if (!audioChanged && !videoChanged) {
        return;
    }
    std::vector<std::string> streams;
    for (const auto& [stream, extra] : now.tracks) {
        streams.push_back(stream);
    }
    _Emit([streams, audio, video, audioChanged, videoChanged](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::ILivePlayerCallback* callback = CLiveRoomSdk::Instance().m_player;
        guard.unlock();
        if (callback == nullptr) {
            return;
        }
        for (const std::string& stream : streams) {
            if (videoChanged) {
                callback->OnRemoteCameraStatusUpdate(stream.c_str(), video ? 1 : 0, 0);
            }
            if (audioChanged) {
                callback->OnRemoteMicStatusUpdate(stream.c_str(), audio ? 1 : 0, 0);
            }
        }
    });
}

void CLiveRoomSdk::OnMemberLeft(const SMember& member, bool dropped) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_members.find(member.userName);
    if (!m_room || found == m_members.end()) {
        return;
    }
    // The record that says "offline" carries no tracks: the ones known end.
    std::vector<SStream> deleted;
    for (const auto& [stream, extra] : found->second.tracks) {
        deleted.push_back({found->second.account.account, found->second.name, stream, extra});
    }
    m_members.erase(found);
    m_levels.erase(member.userName);
    _UpdateSubscriptionsLocked();
    Log("a user %s", dropped ? "dropped" : "left");
    if (m_everUp) {
        _EmitStreams(LIVEROOM::StreamDeleted, deleted);
    }
}

// ---- local media -------------------------------------------------------------------

void CLiveRoomSdk::_PublishStateLocked() {
    if (!m_room) {
        return;
    }
    m_room->SetAttribute("audio", m_micEnabled ? "" : "muted");
    m_room->SetAttribute("video", m_cameraEnabled && !m_channels[0].muted ? "" : "muted");
}

void CLiveRoomSdk::_UpdateTracksLocked() {
    if (!m_room) {
        return;
    }
    for (const SChannel& channel : m_channels) {
        if (!channel.stream.empty()) {
            m_room->SetTrack(channel.stream, channel.extra, channel.publishing);
        }
    }
}

void CLiveRoomSdk::_UpdateVideoLocked() {
    if (!m_sender) {
        return;
    }
    const SChannel& main = m_channels[0];
    bool want = m_cameraEnabled && (main.preview || main.publishing);
    bool run = false;
    KesRtcNet::SVideoSourceConfig config;
    if (want) {
        MachineFacts::Devices devices = MachineFacts::ReadDevices();
        const MachineFacts::Device* camera = FindDevice(devices.cameras, m_cameraId);
        if (camera == nullptr || camera->busy) {
            Log("camera %s cannot start", m_cameraId.c_str());
        } else {
            config.kind = KesRtcNet::VIDEO_KIND_CAMERA;
            config.sourceId = m_sourceId;
            config.person = camera->person;
            config.fps = main.fps > 0 ? main.fps : 15;
            config.tracks.push_back({main.publishing ? main.stream : std::string(), main.encodeWidth, main.encodeHeight});
            run = true;
        }
    }
    if (!run) {
        if (m_sender->IsRunning()) {
            m_sender->Stop();
            m_firstLocalFrame = false;
        }
        return;
    }
    KesRtcNet::SVideoSourceConfig current = m_sender->Config();
    bool same = m_sender->IsRunning() && current.sourceId == config.sourceId && current.fps == config.fps &&
                current.tracks.size() == 1 && current.tracks[0].track == config.tracks[0].track &&
                current.tracks[0].width == config.tracks[0].width && current.tracks[0].height == config.tracks[0].height;
    if (!same) {
        m_sender->Start(config);
    }
}

void CLiveRoomSdk::_Send(const std::string& track, const std::string& frame) {
    std::shared_ptr<KesRtcNet::CRoom> room;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        SChannel& main = m_channels[0];
        if (!m_room || track.empty() || !main.publishing || main.muted || track != main.stream) {
            return;
        }
        ++main.sentFrames;
        main.sentBytes += frame.size();
        room = m_room;
    }
    room->SendTrackData(track, frame.data(), frame.size());
}

void CLiveRoomSdk::_OnLocalFrame(const KesRtcNet::SDecodedFrame& frame) {
    void* view = nullptr;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_channels[0].preview) {
            view = m_channels[0].previewView;
        }
        first = !m_firstLocalFrame;
        m_firstLocalFrame = true;
    }
    if (view != nullptr) {
        KesRtcNet::CRenderSinks::Instance().Render(view, frame);
        KesVideo::CVideoRenderTarget::Deliver(
            view, KesVideo::VideoFrameRef::Rgb24(frame.picture.width, frame.picture.height,
                                                 frame.picture.rgb.data(), frame.picture.rgb.size()));
    }
    if (first) {
        _Emit([](std::unique_lock<std::mutex>& guard) {
            LIVEROOM::ILivePublisherCallback* callback = CLiveRoomSdk::Instance().m_publisher;
            guard.unlock();
            if (callback != nullptr) {
                callback->OnCaptureVideoFirstFrame();
            }
        });
    }
}

bool CLiveRoomSdk::SetPreviewView(void* view, int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_channels[channel].previewView = view;
    return true;
}

bool CLiveRoomSdk::SetPreview(bool on, int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialized) {
        return false;
    }
    m_channels[channel].preview = on;
    _UpdateVideoLocked();
    return true;
}

bool CLiveRoomSdk::SetVideoFormat(int channel, int bitrate, int fps, int captureWidth, int captureHeight,
                                  int encodeWidth, int encodeHeight) {
    if ((channel != 0 && channel != 1) || bitrate < 0 || fps < 0 || fps > 60 || captureWidth < 0 ||
        captureHeight < 0 || encodeWidth < 0 || encodeHeight < 0 || encodeWidth > 4096 || encodeHeight > 4096) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    SChannel& target = m_channels[channel];
    if (bitrate > 0) {
        target.bitrate = bitrate;
    }
    if (fps > 0) {
        target.fps = fps;
    }
    if (captureWidth > 0 && captureHeight > 0) {
        target.captureWidth = captureWidth, target.captureHeight = captureHeight;
    }
    if (encodeWidth > 0 && encodeHeight > 0) {
        target.encodeWidth = encodeWidth, target.encodeHeight = encodeHeight;
    }
    _UpdateVideoLocked();
    return true;
}

bool CLiveRoomSdk::StartPublishing(const char* streamId, int channel) {
    if ((channel != 0 && channel != 1) || streamId == nullptr || streamId[0] == '\0') {
        return false;
    }
    bool startAux = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_initialized) {
            return false;
        }
        SChannel& target = m_channels[channel];
        if (target.publishing && target.stream != streamId && m_room) {
            m_room->SetTrack(target.stream, std::string(), false);
        }
        startAux = channel == 1 && !target.publishing;
        target.stream = streamId;
        target.publishing = true;
        target.sentBytes = target.sentFrames = 0;
        _UpdateTracksLocked();
        _UpdateVideoLocked();
    }
    if (startAux) {
        _StartAuxDevice();
    }
    return true;
}

bool CLiveRoomSdk::StopPublishing(int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    bool stopAux = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        SChannel& target = m_channels[channel];
        if (!target.publishing) {
            return true;
        }
        target.publishing = false;
        if (m_room) {
            m_room->SetTrack(target.stream, std::string(), false);
        }
        stopAux = channel == 1;
        _UpdateVideoLocked();
    }
    if (stopAux) {
        _StopAuxDevice();
    }
    return true;
}

bool CLiveRoomSdk::SetExtraInfo(const char* extra, int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_channels[channel].extra = Text(extra);
    _UpdateTracksLocked();
    return true;
}

bool CLiveRoomSdk::MuteVideoPublish(bool mute, int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_channels[channel].muted = mute;
    _PublishStateLocked();
    return true;
}

bool CLiveRoomSdk::EnableMic(bool enable) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_micEnabled = enable;
    _PublishStateLocked();
    return true;
}

bool CLiveRoomSdk::EnableLoopback(bool enable) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_loopback = enable;
    return true;
}

bool CLiveRoomSdk::EnableCamera(bool enable, int channel) {
    if (channel != 0) {
        return channel == 1;  // the auxiliary channel has no camera
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_cameraEnabled = enable;
    _PublishStateLocked();
    _UpdateVideoLocked();
    return true;
}

bool CLiveRoomSdk::EnableMixSystemPlayout(bool enable) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_mixPlayout = enable;
    return true;
}

bool CLiveRoomSdk::SetAudioDevice(int type, const char* deviceId) {
    if ((type != AV::AudioDevice_Input && type != AV::AudioDevice_Output) || deviceId == nullptr) {
        return false;
    }
    MachineFacts::Devices devices = MachineFacts::ReadDevices();
    if (FindDevice(type == AV::AudioDevice_Input ? devices.microphones : devices.speakers, deviceId) == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    (type == AV::AudioDevice_Input ? m_microphoneId : m_speakerId) = deviceId;
    return true;
}

bool CLiveRoomSdk::SetVideoDevice(const char* deviceId, int channel) {
    if (channel != 0 || deviceId == nullptr || FindDevice(MachineFacts::ReadDevices().cameras, deviceId) == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_cameraId = deviceId;
    _UpdateVideoLocked();
    return true;
}

void CLiveRoomSdk::SetDeviceMute(int type, const char* deviceId, bool mute) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::string id = Text(deviceId);
    if (type == AV::AudioDevice_Input && (id.empty() || id == m_microphoneId)) {
        m_micMuted = mute;
    } else if (type == AV::AudioDevice_Output && (id.empty() || id == m_speakerId)) {
        m_speakerMuted = mute;
    }
}

bool CLiveRoomSdk::GetDefaultDeviceId(int kind, char* deviceId, unsigned int* length) {
    if (deviceId == nullptr || length == nullptr) {
        return false;
    }
    MachineFacts::Devices devices = MachineFacts::ReadDevices();
    const std::vector<MachineFacts::Device>& list =
        kind == 0 ? devices.microphones : (kind == 1 ? devices.speakers : devices.cameras);
    std::string id = DefaultOf(list);
    if (id.empty()) {
        return false;
    }
    if (id.size() + 1 > *length) {
        *length = static_cast<unsigned int>(id.size() + 1);
        return false;
    }
    memcpy(deviceId, id.c_str(), id.size() + 1);
    *length = static_cast<unsigned int>(id.size());
    return true;
}

bool CLiveRoomSdk::_MicrophonePresentLocked() const {
    return FindDevice(MachineFacts::ReadDevices().microphones, m_microphoneId) != nullptr;
}

// ---- the auxiliary channel -------------------------------------------------------------

bool CLiveRoomSdk::SetCaptureFactory(AVE::VideoCaptureFactory* factory, int channel) {
    if (channel != 1) {
        return false;  // only the auxiliary channel takes an external source here
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_auxFactory = factory;
    return true;
}

void CLiveRoomSdk::_StartAuxDevice() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_loop || m_auxFactory == nullptr) {
        return;
    }
    // The device is made, started and stopped on the SDK's event thread.
    AVE::VideoCaptureFactory* factory = m_auxFactory;
    m_loop->Post([this, factory] {
        if (m_auxDevice != nullptr) {
            return;
        }
        AVE::VideoCaptureDeviceBase* device = factory->Create("aux");
        if (device == nullptr) {
            Log("aux capture factory made no device");
            return;
        }
        m_auxDevice = device;
        m_auxClient.Activate();
        device->AllocateAndStart(&m_auxClient);
        device->StartCapture();
    });
}

void CLiveRoomSdk::_StopAuxDevice() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_loop) {
        return;
    }
    AVE::VideoCaptureFactory* factory = m_auxFactory;
    m_loop->Post([this, factory] {
        AVE::VideoCaptureDeviceBase* device = m_auxDevice;
        if (device == nullptr) {
            return;
        }
        m_auxDevice = nullptr;
        device->StopCapture();
        device->StopAndDeAllocate();
        if (factory != nullptr) {
            factory->Destroy(device);
        }
    });
}

void CLiveRoomSdk::OnAuxFrame(KesRtcNet::SPicture picture) {
    std::shared_ptr<KesRtcNet::CRoom> room;
    std::string stream;
    int width, height;
    uint32_t sourceId, sequence;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        SChannel& aux = m_channels[1];
        if (!aux.publishing || !m_room) {
            return;
        }
        room = m_room;
        stream = aux.stream;
        width = aux.encodeWidth > 0 ? aux.encodeWidth : picture.width;
        height = aux.encodeHeight > 0 ? aux.encodeHeight : picture.height;
        sourceId = m_sourceId;
        sequence = ++m_auxSequence;
    }
    KesRtcNet::SPicture scaled = Scale(picture, width, height);
    // The publisher's id goes into the picture, as with the camera.
    KesRtcNet::DrawBlockCode(scaled, sourceId, KesRtcNet::VIDEO_KIND_SCREEN);
    std::string frame = KesRtcNet::EncodeFrame(scaled, sourceId, KesRtcNet::VIDEO_KIND_SCREEN, sequence);
    if (frame.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_channels[1].sentFrames;
        m_channels[1].sentBytes += frame.size();
    }
    room->SendTrackData(stream, frame.data(), frame.size());
}

// ---- playing ------------------------------------------------------------------------

void CLiveRoomSdk::_UpdateSubscriptionsLocked() {
    if (!m_room) {
        return;
    }
    for (auto& [stream, play] : m_plays) {
        std::string publisher;
        for (const auto& [user, member] : m_members) {
            if (member.tracks.count(stream) != 0) {
                publisher = user;
                break;
            }
        }
        if (publisher == play.publisher) {
            continue;
        }
        if (!play.publisher.empty()) {
            m_room->WantTrack(play.publisher, stream, false);
            if (m_receiver) {
                m_receiver->Drop(stream);
            }
        }
        if (!publisher.empty()) {
            m_room->WantTrack(publisher, stream, true);
        }
        play.publisher = publisher;
    }
}

bool CLiveRoomSdk::StartPlaying(const char* streamId, void* view) {
    if (streamId == nullptr || streamId[0] == '\0') {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialized) {
        return false;
    }
    SPlay& play = m_plays[streamId];
    play.view = view;
    play.firstRendered = false;
    _UpdateSubscriptionsLocked();
    return true;
}

bool CLiveRoomSdk::UpdatePlayView(void* view, const char* streamId) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_plays.find(Text(streamId));
    if (found == m_plays.end()) {
        return false;
    }
    found->second.view = view;
    return true;
}

bool CLiveRoomSdk::StopPlaying(const char* streamId) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_plays.find(Text(streamId));
    if (found == m_plays.end()) {
        return false;
    }
    if (!found->second.publisher.empty() && m_room) {
        m_room->WantTrack(found->second.publisher, found->first, false);
    }
    if (m_receiver) {
        m_receiver->Drop(found->first);
    }
    m_plays.erase(found);
    return true;
}

bool CLiveRoomSdk::SetViewMode(int mode, const char* streamId) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_plays.find(Text(streamId));
    if (mode < 0 || mode > 2 || found == m_plays.end()) {
        return false;
    }
    // 0 keeps the whole picture; the others fill the view.
    KesVideo::CVideoRenderTarget::SetScale(
        found->second.view, mode == 0 ? KesVideo::VIDEO_SCALE_FIT : KesVideo::VIDEO_SCALE_CROP);
    return true;
}

void CLiveRoomSdk::SetPreviewViewMode(int mode, int channel) {
    std::lock_guard<std::mutex> guard(m_lock);
    KesVideo::CVideoRenderTarget::SetScale(
        m_channels[channel].previewView, mode == 0 ? KesVideo::VIDEO_SCALE_FIT : KesVideo::VIDEO_SCALE_CROP);
}

void CLiveRoomSdk::OnTrackData(const KesRtcNet::SAccount& sender, const std::string& track,
                               const std::string& payload) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_plays.find(track);
        if (found == m_plays.end() || found->second.publisher != sender.UserName() || !m_receiver) {
            return;  // a frame still in flight after a stop
        }
        found->second.bytes += payload.size();
        m_receiver->Push(track, payload);
    }
}

void CLiveRoomSdk::_OnRemoteFrame(const std::string& stream, const KesRtcNet::SDecodedFrame& frame) {
    void* view = nullptr;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_plays.find(stream);
        if (found == m_plays.end() || found->second.publisher.empty()) {
            return;
        }
        ++found->second.frames;
        view = found->second.view;
        first = !found->second.firstRendered;
        found->second.firstRendered = true;
    }
    if (view != nullptr) {
        KesRtcNet::CRenderSinks::Instance().Render(view, frame);
        KesVideo::CVideoRenderTarget::Deliver(
            view, KesVideo::VideoFrameRef::Rgb24(frame.picture.width, frame.picture.height,
                                                 frame.picture.rgb.data(), frame.picture.rgb.size()));
    }
    if (first) {
        _Emit([stream](std::unique_lock<std::mutex>& guard) {
            LIVEROOM::ILivePlayerCallback* callback = CLiveRoomSdk::Instance().m_player;
            guard.unlock();
            if (callback != nullptr) {
                callback->OnRenderRemoteVideoFirstFrame(stream.c_str());
            }
        });
    }
}

void CLiveRoomSdk::OnAudioLevel(const KesRtcNet::SAccount& sender, const std::string& payload) {
    if (payload.empty() || payload.size() > 3 || payload.find_first_not_of("0123456789") != std::string::npos) {
        return;
    }
    int level = std::min(100, std::stoi(payload));
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_members.count(sender.UserName()) != 0) {
        m_levels[sender.UserName()] = {level, KesClock::NowMs()};
    }
}

// ---- periodic reports ---------------------------------------------------------------------

void CLiveRoomSdk::_QualityTick(uint64_t generation) {
    struct SReport {
        std::string stream;
        bool publish;
        double fps, kbps;
    };
    std::vector<SReport> reports;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (generation != m_generation) {
            return;
        }
        if (m_room && m_roomUp) {
            double seconds = kQualityMs / 1000.0;
            for (SChannel& channel : m_channels) {
                if (channel.publishing) {
                    reports.push_back({channel.stream, true, channel.sentFrames / seconds,
                                       channel.sentBytes * 8 / 1000.0 / seconds});
                }
                channel.sentFrames = channel.sentBytes = 0;
            }
            for (auto& [stream, play] : m_plays) {
                reports.push_back({stream, false, play.frames / seconds, play.bytes * 8 / 1000.0 / seconds});
                play.frames = play.bytes = 0;
            }
        }
        m_loop->PostAt(KesClock::NowMs() + kQualityMs, [this, generation] { _QualityTick(generation); });
    }
    if (reports.empty()) {
        return;
    }
    int quality = QualityOf(BrokerRoundTrip());
    std::lock_guard<std::mutex> guard(m_lock);
    if (generation != m_generation) {
        return;
    }
    _Emit([reports, quality](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::ILivePublisherCallback* publisher = CLiveRoomSdk::Instance().m_publisher;
        LIVEROOM::ILivePlayerCallback* player = CLiveRoomSdk::Instance().m_player;
        guard.unlock();
        for (const SReport& report : reports) {
            if (report.publish && publisher != nullptr) {
                publisher->OnPublishQualityUpdate(report.stream.c_str(), quality, report.fps, report.kbps);
            } else if (!report.publish && player != nullptr) {
                player->OnPlayQualityUpdate(report.stream.c_str(), quality, report.fps, report.kbps);
            }
        }
    });
}

void CLiveRoomSdk::_LevelTick(uint64_t generation) {
    std::shared_ptr<KesRtcNet::CRoom> room;
    int ownLevel = 0;
    bool report = false;
    std::string ownStream;
    std::vector<std::pair<std::string, float>> played;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (generation != m_generation) {
            return;
        }
        ownLevel = m_micEnabled && !m_micMuted && _MicrophonePresentLocked() ? kMicLevel : 0;
        if (m_room && m_roomUp && ownLevel > 0) {
            room = m_room;
        }
        report = m_levelMonitor;
        ownStream = m_channels[0].stream;
        uint64_t now = KesClock::NowMs();
        for (const auto& [stream, play] : m_plays) {
            float level = 0.0f;
            auto found = m_levels.find(play.publisher);
            if (!play.publisher.empty() && found != m_levels.end() && now - found->second.second <= kLevelFreshMs &&
                !m_speakerMuted) {
                level = static_cast<float>(found->second.first);
            }
            played.push_back({stream, level});
        }
        m_loop->PostAt(now + kLevelMs, [this, generation] { _LevelTick(generation); });
        if (report) {
            float own = static_cast<float>(ownLevel);
            _Emit([played, own, ownStream](std::unique_lock<std::mutex>& guard) {
                SOUNDLEVEL::IZegoSoundLevelCallback* callback = CLiveRoomSdk::Instance().m_levelCallback;
                guard.unlock();
                if (callback == nullptr) {
                    return;
                }
                SOUNDLEVEL::ZegoSoundLevelInfo capture{ownStream.c_str(), own};
                callback->OnCaptureSoundLevelUpdate(&capture);
                std::vector<SOUNDLEVEL::ZegoSoundLevelInfo> infos;
                for (const auto& [stream, level] : played) {
                    infos.push_back({stream.c_str(), level});
                }
                callback->OnSoundLevelUpdate(infos.data(), static_cast<unsigned int>(infos.size()));
            });
        }
    }
    if (room) {
        room->SendAudioLevel(std::to_string(ownLevel));
    }
}

// The facts file is read again every 2 s; a device that appeared (state 0)
// or went away (state 1) is reported.
void CLiveRoomSdk::_DeviceTick(uint64_t generation) {
    MachineFacts::Devices now = MachineFacts::ReadDevices();
    std::lock_guard<std::mutex> guard(m_lock);
    if (generation != m_generation) {
        return;
    }
    MachineFacts::Devices before = m_knownDevices;
    m_knownDevices = now;
    struct SChange {
        int kind;  // 0 microphone, 1 speaker, 2 camera
        std::string id;
        int state;
    };
    std::vector<SChange> changes;
    auto compare = [&changes](const std::vector<MachineFacts::Device>& old,
                              const std::vector<MachineFacts::Device>& fresh, int kind) {
        for (const MachineFacts::Device& device : fresh) {
            if (FindDevice(old, device.id) == nullptr) {
                changes.push_back({kind, device.id, AV::Device_Added});
            }
        }
        for (const MachineFacts::Device& device : old) {
            if (FindDevice(fresh, device.id) == nullptr) {
                changes.push_back({kind, device.id, AV::Device_Deleted});
            }
        }
    };
    compare(before.microphones, now.microphones, 0);
    compare(before.speakers, now.speakers, 1);
    compare(before.cameras, now.cameras, 2);
    if (!changes.empty()) {
        _Emit([changes](std::unique_lock<std::mutex>& guard) {
            AV::IZegoDeviceStateCallback* callback = CLiveRoomSdk::Instance().m_deviceCallback;
            guard.unlock();
            if (callback == nullptr) {
                return;
            }
            for (const SChange& change : changes) {
                if (change.kind == 2) {
                    callback->OnVideoDeviceStateChanged(change.id.c_str(), change.state);
                } else {
                    callback->OnAudioDeviceStateChanged(static_cast<AV::AudioDeviceType>(change.kind),
                                                        change.id.c_str(), change.state);
                }
            }
        });
    }
    m_loop->PostAt(KesClock::NowMs() + kDeviceMs, [this, generation] { _DeviceTick(generation); });
}

}  // namespace KesZego
