/*
 * Turns what the media participant reports into calls on the application's callback interfaces,
 * and keeps the SDK's record of the room's members in step. The room, quality, level and device
 * handlers take the SDK's lock, read or update its state, and hand a task with copied data to
 * _Emit; the task reads the callback pointer, releases the lock it was given and then calls.
 * Member handlers first settle which streams are a member's own, then renew the subscriptions.
 * They report streams once the first login has succeeded, and that login carries the streams known
 * until then. Frame handlers pass straight on to the SDK.
 */
#include "CLiveRoomEvents.h"

#include <algorithm>
#include <cstring>

#include "CLiveRoomSdk.h"
#include "KesClock.h"
#include "RtcNetNames.h"

namespace KesZego {

using KesRtcNet::Member;

namespace {

// Three times the 200 ms level interval the participant is configured with.
constexpr uint64_t kLevelFreshMs = 600;
// The level of a working microphone: the machine has no sound here.
constexpr int kMicLevel = 50;

}  // namespace

CLiveRoomEvents::CLiveRoomEvents(CLiveRoomSdk& sdk) : m_sdk(sdk) {}

void CLiveRoomEvents::_EmitStreams(LIVEROOM::ZegoStreamUpdateType type, std::vector<Stream> streams) {
    if (streams.empty()) {
        return;
    }
    // Read here, under the caller's lock, because the application may have moved to another room
    // by the time the task runs.
    std::string roomId = m_sdk.m_roomId;
    m_sdk._Emit([type, streams, roomId](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
        // Unlocked before the call, so that the application can call back into the SDK from its
        // callback without meeting its own lock.
        guard.unlock();
        if (callback == nullptr) {
            return;
        }
        // The infos point into the strings of the captured streams, which live as long as the task
        // and so through the whole callback.
        std::vector<LIVEROOM::ZegoStreamInfo> infos = _StreamInfos(streams);
        callback->OnStreamUpdated(type, infos.data(), static_cast<unsigned int>(infos.size()),
                                  roomId.c_str());
    });
}

void CLiveRoomEvents::OnJoined(bool) {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    if (!m_sdk.m_inRoom) {
        return;
    }
    // The argument is ignored: m_everUp, which LoginRoom resets, tells a first login from a
    // reconnection. A second room in the same run is thus reported as a login again.
    bool again = m_sdk.m_everUp;
    m_sdk.m_everUp = true;
    m_sdk.m_roomUp = true;
    // What the application set before the connection came up is handed to the participant once
    // more, followed by the streams it wants to play.
    m_sdk._PublishStateLocked();
    m_sdk._UpdateTracksLocked();
    m_sdk._UpdateSubscriptionsLocked();
    std::string roomId = m_sdk.m_roomId;
    if (again) {
        m_sdk.Log("room connection back");
        m_sdk._Emit([roomId](std::unique_lock<std::mutex>& guard) {
            LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
            guard.unlock();
            if (callback != nullptr) {
                callback->OnReconnect(0, roomId.c_str());
            }
        });
        return;
    }
    // Members who arrived before the login were stored without a StreamAdded report, so their
    // streams are gathered here and delivered with the login result. Later arrivals are reported
    // one by one.
    std::vector<Stream> streams;
    for (const auto& [user, member] : m_sdk.m_members) {
        for (const auto& [stream, extra] : member.tracks) {
            streams.push_back({member.account.account, member.name, stream, extra});
        }
    }
    m_sdk.Log("logged into the room with %zu streams", streams.size());
    m_sdk._Emit([roomId, streams](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
        guard.unlock();
        if (callback == nullptr) {
            return;
        }
        std::vector<LIVEROOM::ZegoStreamInfo> infos = _StreamInfos(streams);
        callback->OnLoginRoom(0, roomId.c_str(), infos.data(), static_cast<unsigned int>(infos.size()));
    });
}

void CLiveRoomEvents::OnRefused(int reasonCode) {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    if (!m_sdk.m_inRoom) {
        return;
    }
    m_sdk.Log("login refused by the network (%d)", reasonCode);
    std::string roomId = m_sdk.m_roomId;
    // Identifies the refused room for the task below. If the application logs out and enters
    // another room before the task runs, the generations differ, and the new room is neither
    // marked as left nor told to leave.
    uint64_t room = m_sdk.m_participant->RoomGeneration();
    m_sdk._Emit([roomId, room](std::unique_lock<std::mutex>& guard) {
        CLiveRoomSdk& sdk = CLiveRoomSdk::Instance();
        // The refused room goes away here, off its own network thread.
        bool current = sdk.m_inRoom && sdk.m_participant && sdk.m_participant->RoomGeneration() == room;
        if (current) {
            sdk.m_inRoom = false;
        }
        KesRtcNet::CMediaParticipant* participant = sdk.m_participant.get();
        LIVEROOM::IRoomCallback* callback = sdk.m_roomCallback;
        guard.unlock();
        if (current) {
            participant->Leave(room);
        }
        // The refusal is reported even when the room is no longer the current one; just the
        // cleanup depends on that.
        if (callback != nullptr) {
            callback->OnLoginRoom(LIVEROOM::kLoginRefused, roomId.c_str(), nullptr, 0);
        }
    });
}

void CLiveRoomEvents::OnInterrupted() {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    if (!m_sdk.m_inRoom) {
        return;
    }
    // m_everUp stays as it is, so the next OnJoined after a successful login is reported as a
    // reconnection. Members and plays are kept too, while quality reports pause until m_roomUp is
    // set again.
    m_sdk.m_roomUp = false;
    m_sdk.Log("room connection interrupted");
    std::string roomId = m_sdk.m_roomId;
    m_sdk._Emit([roomId](std::unique_lock<std::mutex>& guard) {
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
Member CLiveRoomEvents::_OwnTracksLocked(const Member& member, const Member* before) {
    // Works on a copy, leaving the advertised record untouched. Example: with A recorded as
    // publishing s1, a record from B with s1 and s2 comes back with s2 alone.
    Member own = member;
    for (auto track = own.tracks.begin(); track != own.tracks.end();) {
        bool taken = false;
        for (const auto& [user, other] : m_sdk.m_members) {
            // The member's own stored record is skipped; otherwise each update would find his
            // streams taken by himself.
            if (user != member.userName && other.tracks.count(track->first) != 0) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            ++track;
            continue;
        }
        // The record before holds the streams as advertised, including refused ones, so a repeated
        // update with the same duplicate is not logged again.
        if (before == nullptr || before->tracks.count(track->first) == 0) {
            m_sdk.Log("stream %s is published by another user already; a second publisher was ignored",
                      track->first.c_str());
        }
        // erase returns the next element, which is why the loop header does not advance the
        // iterator.
        track = own.tracks.erase(track);
    }
    return own;
}

void CLiveRoomEvents::OnMemberJoined(const Member& joined) {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    if (!m_sdk.m_inRoom) {
        return;
    }
    // Filtered before it is stored, so that no two member records hold the same stream id.
    // _UpdateSubscriptionsLocked relies on this when it stops at the first publisher it finds.
    const Member member = _OwnTracksLocked(joined, nullptr);
    m_sdk.m_members[member.userName] = member;
    m_sdk._UpdateSubscriptionsLocked();
    if (m_sdk.m_everUp) {
        std::vector<Stream> added;
        for (const auto& [stream, extra] : member.tracks) {
            added.push_back({member.account.account, member.name, stream, extra});
        }
        _EmitStreams(LIVEROOM::StreamAdded, added);
    }
}

void CLiveRoomEvents::OnMemberUpdated(const Member& before, const Member& updated) {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    if (!m_sdk.m_inRoom) {
        return;
    }
    // The stored record is preferred to the one passed in, as that one may list streams refused to
    // this member, which would then be reported as deleted without ever having been added. It is
    // copied because the entry is overwritten below.
    KesRtcNet::Member known = m_sdk.m_members.count(updated.userName) ? m_sdk.m_members[updated.userName]
                                                                      : _OwnTracksLocked(before, &before);
    const Member now = _OwnTracksLocked(updated, &before);
    m_sdk.m_members[now.userName] = now;
    m_sdk._UpdateSubscriptionsLocked();
    if (m_sdk.m_everUp) {
        std::vector<Stream> added, deleted;
        // Streams are compared by id. Example: known a and b, now b and c, gives c as added and a
        // as deleted, while b is not reported.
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
        // Deletions go out first, so the application can free what belonged to an old stream
        // before it hears of the new one.
        _EmitStreams(LIVEROOM::StreamDeleted, deleted);
        _EmitStreams(LIVEROOM::StreamAdded, added);
    }
    // A missing attribute counts as not muted, the same as the empty text that _PublishStateLocked
    // sends for a working device.
    auto muted = [](const Member& member, const char* key) {
        auto found = member.attributes.find(key);
        return found != member.attributes.end() && found->second == "muted";
    };
    bool audio = muted(now, "audio"), video = muted(now, "video");
    bool audioChanged = audio != muted(known, "audio"), videoChanged = video != muted(known, "video");
    if (!audioChanged && !videoChanged) {
        return;
    }
    // The mute state belongs to the member and the callbacks take a stream, so a change is
    // repeated for each stream he publishes now. The value passed is 1 for muted and 0 for
    // working.
    std::vector<std::string> streams;
    for (const auto& [stream, extra] : now.tracks) {
        streams.push_back(stream);
    }
    m_sdk._Emit([streams, audio, video, audioChanged, videoChanged](std::unique_lock<std::mutex>& guard) {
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

void CLiveRoomEvents::OnMemberLeft(const Member& member, bool dropped) {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    // The stored record decides, not the one passed in. A member who is not recorded, for instance
    // after LogoutRoom cleared the list, is ignored.
    auto found = m_sdk.m_members.find(member.userName);
    if (!m_sdk.m_inRoom || found == m_sdk.m_members.end()) {
        return;
    }
    // The record that says "offline" carries no tracks: the ones known end.
    std::vector<Stream> deleted;
    for (const auto& [stream, extra] : found->second.tracks) {
        deleted.push_back({found->second.account.account, found->second.name, stream, extra});
    }
    // Erased after his streams are copied and before the subscriptions are renewed, so that his
    // streams no longer find a publisher.
    m_sdk.m_members.erase(found);
    m_sdk._UpdateSubscriptionsLocked();
    m_sdk.Log("a user %s", dropped ? "dropped" : "left");
    if (m_sdk.m_everUp) {
        _EmitStreams(LIVEROOM::StreamDeleted, deleted);
    }
}

void CLiveRoomEvents::OnQualityTick() {
    struct Report {
        std::string stream;
        bool publish;
        double fps, kbps;
    };
    std::vector<Report> reports;
    // The participant outlives its ticks, which call here.
    KesRtcNet::CMediaParticipant* participant;
    {
        std::lock_guard<std::mutex> guard(m_sdk.m_lock);
        participant = m_sdk.m_participant.get();
        if (participant == nullptr) {
            return;
        }
        std::map<std::string, uint64_t> received = participant->TakeReceivedBytes();
        if (m_sdk.m_inRoom && m_sdk.m_roomUp) {
            // Counts over the interval become rates. Example: in 3 seconds, 45 frames give 15 fps,
            // and 187500 bytes give 1500 kilobits, or 500 kbps.
            double seconds = kQualityMs / 1000.0;
            for (Channel& channel : m_sdk.m_channels) {
                if (channel.publishing) {
                    reports.push_back({channel.stream, true, channel.sentFrames / seconds,
                                       channel.sentBytes * 8 / 1000.0 / seconds});
                }
                // Reset for a channel that is not publishing as well, so its next report does not
                // begin with old counts.
                channel.sentFrames = channel.sentBytes = 0;
            }
            for (auto& [stream, play] : m_sdk.m_plays) {
                // A stream without received bytes gets a 0 entry from the map's index operator and
                // is still reported, with 0 kbps.
                reports.push_back(
                    {stream, false, play.frames / seconds, received[stream] * 8 / 1000.0 / seconds});
                play.frames = 0;
            }
        }
    }
    if (reports.empty()) {
        return;
    }
    // Asked for after the SDK's lock has been released; the lock is taken again for the emission.
    int quality = participant->Quality();
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    m_sdk._Emit([reports, quality](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::ILivePublisherCallback* publisher = CLiveRoomSdk::Instance().m_publisher;
        LIVEROOM::ILivePlayerCallback* player = CLiveRoomSdk::Instance().m_player;
        guard.unlock();
        for (const Report& report : reports) {
            if (report.publish && publisher != nullptr) {
                publisher->OnPublishQualityUpdate(report.stream.c_str(), quality, report.fps, report.kbps);
            } else if (!report.publish && player != nullptr) {
                player->OnPlayQualityUpdate(report.stream.c_str(), quality, report.fps, report.kbps);
            }
        }
    });
}

int CLiveRoomEvents::OnLevelTick() {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    if (!m_sdk.m_participant) {
        return -1;
    }
    // The level is 50 when the microphone is enabled, not muted and still present on the machine,
    // and 0 otherwise.
    int ownLevel =
        m_sdk.m_micEnabled && !m_sdk.m_micMuted && m_sdk._MicrophonePresentLocked() ? kMicLevel : 0;
    if (m_sdk.m_levelMonitor) {
        std::string ownStream = m_sdk.m_channels[0].stream;
        std::map<std::string, int> heard = m_sdk.m_participant->Levels(kLevelFreshMs);
        std::vector<std::pair<std::string, float>> played;
        for (const auto& [stream, play] : m_sdk.m_plays) {
            float level = 0.0f;
            // Levels are looked up by the publishing member, not by stream, so two streams of one
            // member show the same level.
            auto found = heard.find(play.publisher);
            // A stream that has no publisher yet, or a muted speaker, is reported with level 0
            // rather than left out.
            if (!play.publisher.empty() && found != heard.end() && !m_sdk.m_speakerMuted) {
                level = static_cast<float>(found->second);
            }
            played.push_back({stream, level});
        }
        float own = static_cast<float>(ownLevel);
        m_sdk._Emit([played, own, ownStream](std::unique_lock<std::mutex>& guard) {
            SOUNDLEVEL::IZegoSoundLevelCallback* callback = CLiveRoomSdk::Instance().m_levelCallback;
            guard.unlock();
            if (callback == nullptr) {
                return;
            }
            // Points into the captured stream id, which is empty as long as the main channel has
            // not been given a stream.
            SOUNDLEVEL::ZegoSoundLevelInfo capture{ownStream.c_str(), own};
            callback->OnCaptureSoundLevelUpdate(&capture);
            std::vector<SOUNDLEVEL::ZegoSoundLevelInfo> infos;
            for (const auto& [stream, level] : played) {
                infos.push_back({stream.c_str(), level});
            }
            callback->OnSoundLevelUpdate(infos.data(), static_cast<unsigned int>(infos.size()));
        });
    }
    // The room hears a working microphone only.
    return m_sdk.m_inRoom && ownLevel > 0 ? ownLevel : -1;
}

// A device that appeared (state 0) or went away (state 1).
void CLiveRoomEvents::OnDevicesChanged(const std::vector<KesRtcNet::DeviceChange>& changes) {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    m_sdk._Emit([changes](std::unique_lock<std::mutex>& guard) {
        AV::IZegoDeviceStateCallback* callback = CLiveRoomSdk::Instance().m_deviceCallback;
        guard.unlock();
        if (callback == nullptr) {
            return;
        }
        // Microphones (type 0), speakers (type 1), then cameras.
        for (KesRtcNet::EDeviceKind kind :
             {KesRtcNet::EDeviceKind::kMicrophone, KesRtcNet::EDeviceKind::kSpeaker,
              KesRtcNet::EDeviceKind::kCamera}) {
            // One pass over the changes for each kind keeps the order of the changes within a
            // kind.
            for (const KesRtcNet::DeviceChange& change : changes) {
                int state = change.added ? AV::Device_Added : AV::Device_Deleted;
                if (change.kind != kind) {
                    continue;
                }
                if (kind == KesRtcNet::EDeviceKind::kCamera) {
                    callback->OnVideoDeviceStateChanged(change.id.c_str(), state);
                } else {
                    // The comparison gives 0 for a microphone and 1 for a speaker, matching the
                    // types named above; cameras took the other branch.
                    AV::AudioDeviceType type =
                        static_cast<AV::AudioDeviceType>(kind == KesRtcNet::EDeviceKind::kSpeaker);
                    callback->OnAudioDeviceStateChanged(type, change.id.c_str(), state);
                }
            }
        }
    });
}

void CLiveRoomEvents::OnRemoteFrame(const std::string& stream, const KesRtcNet::DecodedFrame& frame) {
    // No lock is taken in this handler or the next two, as the SDK's methods lock for themselves.
    m_sdk.OnRemoteFrame(stream, frame);
}

void CLiveRoomEvents::OnSourceFrame(const std::string& track, const std::string& frame) {
    m_sdk.OnSourceFrame(track, frame);
}

void CLiveRoomEvents::OnLocalFrame(const KesRtcNet::DecodedFrame& frame) {
    m_sdk.OnLocalFrame(frame);
}

std::vector<LIVEROOM::ZegoStreamInfo> CLiveRoomEvents::_StreamInfos(
    const std::vector<CLiveRoomSdk::Stream>& streams) {
    std::vector<LIVEROOM::ZegoStreamInfo> infos;
    // Iterates by reference: the pointers taken from a copy would dangle after each round.
    for (const CLiveRoomSdk::Stream& stream : streams) {
        infos.push_back(
            {stream.userId.c_str(), stream.userName.c_str(), stream.streamId.c_str(), stream.extra.c_str()});
    }
    return infos;
}

}  // namespace KesZego
