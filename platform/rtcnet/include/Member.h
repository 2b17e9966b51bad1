// One member of a room as its retained presence record tells it.
#pragma once

#include <map>
#include <string>

#include "RtcNetNames.h"

namespace KesRtcNet {

struct Member {
    Account account;
    std::string userName;
    bool online = false;
    bool dropped = false;  // offline: dropped (true) or quit
    std::string name;
    // Attributes such as "audio" = "muted", "video" = "muted".
    std::map<std::string, std::string> attributes;
    // Published tracks with an extra text each.
    std::map<std::string, std::string> tracks;
};

// The JSON record; `marker` is the writer's newest marker.
std::string WritePresence(const Member& member, const std::string& marker);
// False (and nothing changed) when the text is not JSON or a member has the
// wrong type.
bool ReadPresence(const std::string& text, Member& member, std::string& marker);

}  // namespace KesRtcNet
