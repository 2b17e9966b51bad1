/*
 * Turns accounts, rooms and tracks into broker user names and topics, and reads them back.
 * Free-form ids go through Encode, so the separators '.' and '/' and the wildcards '+' and '#'
 * can't appear inside them. A user name built by Account::UserName is already made of encoded
 * parts and is put into a topic as it stands. On receipt, SplitTopic cuts the topic and
 * Account::FromUserName recovers the account from the sender level. The broker address is read
 * from the environment.
 */
#include "RtcNetNames.h"

#include <cstdlib>

namespace KesRtcNet {

const char* const kAdminUser = "kes-admin";

namespace {

// Plain ASCII ranges keep the result independent of the locale. '.', '/', '%' and the wildcards
// must stay outside this set, or encoded ids could no longer be told from the separators around
// them.
bool Plain(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;  // Encode writes upper case only
}

}  // namespace

std::string Encode(const std::string& id) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(id.size());
    // The loop variable is unsigned on purpose: with a signed char, a byte above 0x7F would give a
    // negative index into kHex. Bytes are escaped one by one, so "a.b" becomes "a%2Eb".
    for (unsigned char c : id) {
        if (Plain(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Writes id only on success; on a bad escape or a character that Encode would have escaped, the
// caller's string keeps its old value.
bool Decode(const std::string& level, std::string& id) {
    std::string out;
    for (size_t i = 0; i < level.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(level[i]);
        if (c == '%') {
            // Both digits must exist: "%2" has size 2, so 0 + 2 >= 2 rejects it, while "%2E" has
            // size 3 and passes.
            if (i + 2 >= level.size()) {
                return false;
            }
            int high = HexValue(level[i + 1]);
            int low = HexValue(level[i + 2]);
            if (high < 0 || low < 0) {
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (Plain(c)) {
            out += static_cast<char>(c);
        } else {
            return false;
        }
    }
    id = out;
    return true;
}

std::string Account::UserName() const {
    return std::string(1, service) + "." + Encode(app) + "." + Encode(account);
}

std::string Account::ServiceLevel() const {
    return std::string(1, service) + "." + Encode(app);
}

// Accepts exactly two dots, the first at index 1 because the service is one character. Dots inside
// the ids arrive as "%2E", so a third dot means this is no user name. The output stays untouched
// on failure.
bool Account::FromUserName(const std::string& userName, Account& account) {
    size_t first = userName.find('.');
    if (first != 1) {
        return false;
    }
    size_t second = userName.find('.', first + 1);
    if (second == std::string::npos || userName.find('.', second + 1) != std::string::npos) {
        return false;
    }
    Account parsed;
    parsed.service = userName[0];
    if (!Decode(userName.substr(first + 1, second - first - 1), parsed.app) ||
        !Decode(userName.substr(second + 1), parsed.account)) {
        return false;
    }
    account = parsed;
    return true;
}

std::string RoomTopic(const Account& self, const std::string& room, char kind, const std::string& sender,
                      const std::string& track) {
    std::string topic =
        "kes/" + self.ServiceLevel() + "/r." + Encode(room) + "/" + std::string(1, kind) + "/" + sender;
    if (!track.empty()) {
        topic += "/" + Encode(track);
    }
    return topic;
}

// '+' matches exactly one level, so the form without a track does not receive topics that carry
// one, and the other way round.
std::string RoomFilter(const Account& self, const std::string& room, char kind, bool withTrack) {
    return "kes/" + self.ServiceLevel() + "/r." + Encode(room) + "/" + std::string(1, kind) +
           (withTrack ? "/+/+" : "/+");
}

std::string PeerTopic(const Account& self, const std::string& peer, char kind, const std::string& sender) {
    return "kes/" + self.ServiceLevel() + "/u." + Encode(peer) + "/" + std::string(1, kind) + "/" + sender;
}

std::string ControlTopic(const std::string& userName) {
    return "kes/_ctl/u." + userName + "/c/" + kAdminUser;
}

// Empty levels are kept: "a//b" gives "a", "" and "b", and an empty topic gives one empty level.
// The result therefore has at least one entry.
std::vector<std::string> SplitTopic(const std::string& topic) {
    std::vector<std::string> levels;
    size_t start = 0;
    while (true) {
        size_t slash = topic.find('/', start);
        levels.push_back(topic.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return levels;
}

bool IsMessageFilter(const std::string& filter) {
    std::vector<std::string> levels = SplitTopic(filter);
    return levels.size() >= 5 && levels[0] == "kes" &&
           (levels[3] == "m" || levels[3] == std::string(1, kTeamMessageKind));
}

bool ReadBrokerAddress(std::string& host, int& port) {
    const char* value = getenv("KES_RTCNET_ADDRESS");
    if (value == nullptr) {
        return false;
    }
    std::string text = value;
    // The last colon divides host and port, so a host may contain colons itself: "::1:1883" gives
    // host "::1" and port 1883.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) {
        return false;
    }
    char* end = nullptr;
    long number = strtol(text.c_str() + colon + 1, &end, 10);
    // Text after the digits leaves end short of the terminator and is refused. A number too large
    // for long is clamped by strtol and fails the 65535 check.
    if (*end != '\0' || number <= 0 || number > 65535) {
        return false;
    }
    host = text.substr(0, colon);
    port = static_cast<int>(number);
    return true;
}

}  // namespace KesRtcNet
