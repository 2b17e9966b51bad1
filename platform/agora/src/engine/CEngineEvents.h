// The participant's events turned into the engine's callbacks: the room's
// (joined, refused, interrupted, members) on the network thread, the device
// changes and the level and quality ticks on the event thread, and the
// volume report at the interval the application asked for. Frames go to the
// engine's video paths on the media and source threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CMediaParticipant.h"

namespace KesAgora {

class CRtcEngine;

class CEngineEvents : public KesRtcNet::IMediaParticipantEvents {
public:
    explicit CEngineEvents(CRtcEngine& engine);

    // No connection for the usual time: the connection is reported lost.
    // The engine's lock is held.
    void ArmLostTimerLocked();
    // The volume report; returns the milliseconds to the next one.
    uint64_t VolumeTick();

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
    CRtcEngine& m_engine;
};

}  // namespace KesAgora
