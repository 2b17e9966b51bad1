// The other participant of a ZEGO room in a test: a room connection of the
// test's own under a ZEGO account, which publishes streams as tracks of its
// presence, sends camera pictures on them and decodes what it receives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "CRoom.h"
#include "VideoFrames.h"
#include "ZegoAccounts.h"

class CZegoPeer : public KesRtcNet::IRoomEvents {
public:
    CZegoPeer(unsigned int appId, const std::string& userId, const std::string& password,
              const std::string& room)
        : m_room(KesRtcNet::Account{KesRtcNet::kServiceZego, std::to_string(appId), userId}, password, room,
                 this),
          m_sourceId(static_cast<uint32_t>(std::stoul(userId))) {}
    ~CZegoPeer() override {
        StopSending();
        m_room.Leave();
    }

    bool Join() {
        return m_room.Join(m_room.Self().account) && Wait([this] { return m_joined; });
    }
    KesRtcNet::CRoom& Room() { return m_room; }
    // One camera picture of the given size on a stream.
    bool SendCamera(const std::string& stream, int width, int height) {
        KesRtcNet::Picture picture = KesRtcNet::DrawCameraPicture(width, height, m_sourceId, ++m_sequence);
        std::string frame =
            KesRtcNet::EncodeFrame(picture, m_sourceId, KesRtcNet::VIDEO_KIND_CAMERA, m_sequence);
        return m_room.SendTrackData(stream, frame.data(), frame.size());
    }
    // Sends pictures of a kind (camera or screen, carrying the peer's id)
    // every 30 ms on a thread of its own until StopSending.
    void StartSending(const std::string& stream, int kind, int width, int height) {
        StopSending();
        m_sending = true;
        m_sender = std::thread([this, stream, kind, width, height] {
            std::unique_lock<std::mutex> guard(m_lock);
            while (m_sending) {
                guard.unlock();
                KesRtcNet::Picture picture =
                    kind == KesRtcNet::VIDEO_KIND_SCREEN
                        ? KesRtcNet::DrawScreenPicture(width, height, 0, 0, width, height, m_sourceId)
                        : KesRtcNet::DrawCameraPicture(width, height, m_sourceId, m_sequence);
                std::string frame =
                    KesRtcNet::EncodeFrame(picture, m_sourceId, static_cast<uint8_t>(kind), ++m_sequence);
                m_room.SendTrackData(stream, frame.data(), frame.size());
                guard.lock();
                m_changed.wait_for(guard, std::chrono::milliseconds(30), [this] { return !m_sending; });
            }
        });
    }
    void StopSending() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sending = false;
        }
        m_changed.notify_all();
        if (m_sender.joinable()) {
            m_sender.join();
        }
    }
    // Receives another member's stream; its last decoded frame is kept.
    void Want(const std::string& userId, const std::string& stream, unsigned int appId) {
        m_room.WantTrack(ZegoUserName(appId, userId), stream, true);
    }
    bool WaitFrame(const std::string& stream, uint32_t sourceId, int kind, int width, int height,
                   int seconds = 15) {
        return Wait(
            [&] {
                auto found = m_frames.find(stream);
                return found != m_frames.end() && found->second.sourceId == sourceId &&
                       found->second.kind == kind && found->second.picture.width == width &&
                       found->second.picture.height == height;
            },
            seconds);
    }

    // Waits until the other member's stream has this extra text ("<none>":
    // until it is not published).
    bool WaitTrack(const std::string& userId, const std::string& stream, const std::string& extra,
                   int seconds = 15) {
        return Wait(
            [&] {
                std::string now = "<none>";
                for (const KesRtcNet::Member& member : m_room.Members()) {
                    auto found = member.tracks.find(stream);
                    if (member.account.account == userId && found != member.tracks.end()) {
                        now = found->second;
                    }
                }
                return now == extra;
            },
            seconds);
    }

private:
    void OnMemberJoined(const KesRtcNet::Member&) override { _Changed(); }
    void OnMemberUpdated(const KesRtcNet::Member&, const KesRtcNet::Member&) override { _Changed(); }
    void OnMemberLeft(const KesRtcNet::Member&, bool) override { _Changed(); }
    void _Changed() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_changed.notify_all();
    }
    void OnRoomJoined(bool) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_joined = true;
        m_changed.notify_all();
    }
    void OnTrackData(const KesRtcNet::Account&, const std::string& track,
                     const std::string& payload) override {
        KesRtcNet::DecodedFrame frame;
        if (!KesRtcNet::DecodeFrame(payload, frame)) {
            return;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_frames[track] = frame;
        m_changed.notify_all();
    }
    template <typename P>
    bool Wait(P done, int seconds = 15) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(seconds), done);
    }

    KesRtcNet::CRoom m_room;
    uint32_t m_sourceId;
    uint32_t m_sequence = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_joined = false;
    bool m_sending = false;
    std::thread m_sender;
    std::map<std::string, KesRtcNet::DecodedFrame> m_frames;
};
