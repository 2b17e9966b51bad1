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
    void OnMemberJoined(const KesRtcNet::SMember& member) override;
    void OnMemberUpdated(const KesRtcNet::SMember& before, const KesRtcNet::SMember& now) override;
    void OnMemberLeft(const KesRtcNet::SMember& member, bool dropped) override;
    void OnRemoteFrame(const std::string& stream, const KesRtcNet::SDecodedFrame& frame) override;
    void OnSourceFrame(const std::string& track, const std::string& frame) override;
    void OnLocalFrame(const KesRtcNet::SDecodedFrame& frame) override;
    void OnDevicesChanged(const std::vector<KesRtcNet::DeviceChange>& changes) override;
    int OnLevelTick() override;
    void OnQualityTick() override;

private:
    using SStream = CLiveRoomSdk::SStream;
    using SChannel = CLiveRoomSdk::SChannel;
    using SPlay = CLiveRoomSdk::SPlay;

    void _EmitStreams(LIVEROOM::ZegoStreamUpdateType type, std::vector<SStream> streams);
    KesRtcNet::SMember _OwnTracksLocked(const KesRtcNet::SMember& member, const KesRtcNet::SMember* before);

    CLiveRoomSdk& m_sdk;
};

}  // namespace KesZego
