// Names on the broker: accounts, topics and the broker's address. Every id
// that goes into a topic level or a user name is percent-encoded except
// [A-Za-z0-9_-], so no id can add a level, a wildcard or a separator.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace KesRtcNet {

// Service letters of the stand-ins.
constexpr char kServiceAgoraRtc = 'a';
constexpr char kServiceZego = 'z';
constexpr char kServiceAgoraSignal = 's';
constexpr char kServiceNim = 'n';

// The services cap what one message may carry. A text (message, presence,
// audio level) far above any classroom's, and a frame far above any real
// picture, are refused on the way out and dropped on the way in, each with
// one short log line; the broker refuses anything above a frame.
constexpr size_t kMaxTextBytes = 64 * 1024;
constexpr size_t kMaxFrameBytes = 4 * 1024 * 1024;
// What a publish refused for its size answers, as a broker would ("packet
// too large").
constexpr int kReasonTooLarge = 149;

// The fixture's own account; only it may publish control commands.
extern const char* const kAdminUser;

std::string Encode(const std::string& id);
// false for a malformed escape or a character that Encode never leaves.
bool Decode(const std::string& level, std::string& id);

// One participant of one service: the broker account is
// "<service>.<app>.<account>", each part encoded.
struct Account {
    char service = kServiceAgoraRtc;
    std::string app;
    std::string account;

    std::string UserName() const;
    // "<service>.<app>": the second level of every topic of the service.
    std::string ServiceLevel() const;
    // Parses a sender level; false when it is not one of this form.
    static bool FromUserName(const std::string& userName, Account& account);
};

// kes/<service>.<app>/r.<room>/<kind>/<sender>[/<track>]
std::string RoomTopic(const Account& self, const std::string& room, char kind, const std::string& sender,
                      const std::string& track = std::string());
// kes/<service>.<app>/r.<room>/<kind>/+ (and /+ more for tracks)
std::string RoomFilter(const Account& self, const std::string& room, char kind, bool withTrack = false);
// kes/<service>.<app>/u.<peer>/<kind>/<sender>: the peer scope of an
// account (peer messages, the login marker).
std::string PeerTopic(const Account& self, const std::string& peer, char kind, const std::string& sender);
// kes/_ctl/u.<user>/c/kes-admin: commands to every connection of a user.
std::string ControlTopic(const std::string& userName);
// Splits a topic into its levels.
std::vector<std::string> SplitTopic(const std::string& topic);
// The kind of a team's texts (the IM service's teams), in the team's room
// scope: not "m", so that the login connection, which reads the texts of
// every team of the application, is not sent every chat room's texts too.
constexpr char kTeamMessageKind = 't';
// True for a filter whose kind level is "m" (room and peer messages) or a
// team's.
bool IsMessageFilter(const std::string& filter);

// The broker's address from KES_RTCNET_ADDRESS ("127.0.0.1:port"), read at
// each call; false when unset or malformed.
bool ReadBrokerAddress(std::string& host, int& port);

}  // namespace KesRtcNet
