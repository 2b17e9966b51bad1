// A participant of a lesson over the real broker, in a program of its own
// (the signalling tests' peer) with the client's signalling manager: it
// publishes classroom texts and reads, in order, what others send.
#pragma once

#include <cJSON.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CChildProcess.h"

namespace kestest {

class CBrokerParticipant {
public:
    CBrokerParticipant(std::string app, std::string room) : m_app(std::move(app)), m_room(std::move(room)) {}
    bool Join(uint32_t uid) {
        std::string account = std::to_string(uid);
        m_started = m_peer.Start(KES_SIGNAL_PEER, {account, "0," + m_app + ",s" + account + "," + m_room});
        return m_started && m_peer.WaitLine("joined", 30000) == "joined";
    }
    void Publish(const std::string& text) { m_peer.Command("send " + text); }
    // The next text from `sender`, as "opType1 opType2" ("-" without one);
    // the text itself in `text`.
    std::string Next(uint32_t sender, std::string* text = nullptr) {
        std::string prefix = "msg " + std::to_string(sender) + " ";
        std::string line = m_peer.WaitLine(prefix, 30000);
        if (line.empty()) {
            return "(none)";
        }
        std::string body = line.substr(prefix.size());
        if (text != nullptr) {
            *text = body;
        }
        cJSON* root = cJSON_Parse(body.c_str());
        const char* word = cJSON_GetStringValue(cJSON_GetObjectItem(root, "opType1"));
        const char* sub =
            cJSON_GetStringValue(cJSON_GetObjectItem(cJSON_GetObjectItem(root, "opParam1"), "opType2"));
        std::string words = std::string(word != nullptr ? word : "?") + " " + (sub != nullptr ? sub : "-");
        cJSON_Delete(root);
        return words;
    }
    std::vector<std::string> Next(uint32_t sender, size_t count) {
        std::vector<std::string> words;
        for (size_t i = 0; i < count; ++i) {
            words.push_back(Next(sender));
        }
        return words;
    }
    void Leave() {
        if (m_started) {
            m_started = false;
            m_peer.Command("quit");
            EXPECT_EQ("bye", m_peer.WaitLine("bye"));
            EXPECT_EQ(0, m_peer.Finish());
        }
    }

private:
    std::string m_app;
    std::string m_room;
    CChildProcess m_peer;
    bool m_started = false;
};

}  // namespace kestest
