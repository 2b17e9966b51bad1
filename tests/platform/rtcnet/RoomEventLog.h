// Records a room's events as lines ("joined a.app.2", "left a.app.2
// dropped", ...) and waits for one with a bound.
#pragma once

#include <string>
#include <vector>

#include "CEventLines.h"
#include "CRoom.h"

// Every callback ends in exactly one Add, so tests match the fixed wording below.
class CRoomEventLog : public KesRtcNet::IRoomEvents, public kestest::CEventLines {
public:
    void OnRoomJoined(bool again) override { Add(again ? "room again" : "room joined"); }
    void OnRoomRefused(int reason) override { Add("refused " + std::to_string(reason)); }
    void OnRoomInterrupted() override { Add("interrupted"); }
    void OnMemberJoined(const KesRtcNet::Member& member) override { Add("joined " + member.account.account); }
    // The earlier state is ignored; attributes follow in their container's order, so account 1
    // with x=1 and y=1 gives "updated 1 x=1 y=1".
    void OnMemberUpdated(const KesRtcNet::Member&, const KesRtcNet::Member& now) override {
        std::string line = "updated " + now.account.account;
        for (const auto& [key, value] : now.attributes) {
            line += " " + key + "=" + value;
        }
        Add(line);
    }
    void OnMemberLeft(const KesRtcNet::Member& member, bool dropped) override {
        // The parentheses are needed: + binds tighter than ?:, so without them the joined string
        // would become the condition.
        Add("left " + member.account.account + (dropped ? " dropped" : " quit"));
    }
    void OnRoomMessage(const KesRtcNet::Account& sender, const std::string& text) override {
        Add("message " + sender.account + " " + text);
    }
};
