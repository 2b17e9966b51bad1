// The participant's events turned into the SDK's callbacks: the room's
// (logged in, refused, broken, members and their streams) on the network
// thread, the quality, sound level and device reports on the event thread.
// Frames go to the SDK's video paths on the media and source threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CLiveRoomSdk.h"
#include "CMediaParticipant.h"

namespace KesZego {

class CLiveRoomEvents : public KesRtcNet::IMediaParticipantEvents {
public:
    // The interval of the quality reports.
    static constexpr uint64_t kQualityMs = 3000;

    explicit CLiveRoomEvents(CLiveRoomSdk& sdk);

    void OnJoined(bool again) override;
    void OnRefused(int reasonCode) override;
    void OnInterrupted() override;
    void OnMemberJoined(const KesRtcNet::Member& member) override;
    void OnMemberUpdated(const KesRtcNet::Member& before, const KesRtcNet::Member& now) override;
    void OnMemberLeft(const KesRtcNet::Member& member, bool dropped) override;
    void OnRemoteFrame(const std::string& stream, const KesRtcNet::DecodedFrame& frame) override;
    void OnSourceFrame(const std::string& track, const std::string& frame) override;
    void OnLocalFrame(const KesRtcNet::DecodedFrame& frame) override;
    void OnDevicesChanged(const std::vector<KesRtcNet::DeviceChange>& changes) override;
    int OnLevelTick() override;
    void OnQualityTick() override;

private:
    // The SDK's view of the streams (pointing into them: valid while they are).
    static std::vector<LIVEROOM::ZegoStreamInfo> _StreamInfos(
        const std::vector<CLiveRoomSdk::Stream>& streams);
    using Stream = CLiveRoomSdk::Stream;
    using Channel = CLiveRoomSdk::Channel;
    using Play = CLiveRoomSdk::Play;

    void _EmitStreams(LIVEROOM::ZegoStreamUpdateType type, std::vector<Stream> streams);
    KesRtcNet::Member _OwnTracksLocked(const KesRtcNet::Member& member, const KesRtcNet::Member* before);

    CLiveRoomSdk& m_sdk;
};

}  // namespace KesZego
