// Records a room's events as lines ("joined a.app.2", "left a.app.2
// dropped", ...) and waits for one with a bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "CRoom.h"

class CRoomEventLog : public KesRtcNet::IRoomEvents {
public:
    void OnRoomJoined(bool again) override { _Add(again ? "room again" : "room joined"); }
    void OnRoomRefused(int reason) override { _Add("refused " + std::to_string(reason)); }
    void OnRoomInterrupted() override { _Add("interrupted"); }
    void OnMemberJoined(const KesRtcNet::SMember& member) override { _Add("joined " + member.account.account); }
    void OnMemberUpdated(const KesRtcNet::SMember&, const KesRtcNet::SMember& now) override {
        std::string line = "updated " + now.account.account;
        for (const auto& [key, value] : now.attributes) {
            line += " " + key + "=" + value;
        }
        _Add(line);
    }
    void OnMemberLeft(const KesRtcNet::SMember& member, bool dropped) override {
        _Add("left " + member.account.account + (dropped ? " dropped" : " quit"));
    }
    void OnRoomMessage(const KesRtcNet::SAccount& sender, const std::string& text) override {
        _Add("message " + sender.account + " " + text);
    }

    // True once a line equal to `line` was recorded (counting from the start).
    bool WaitFor(const std::string& line, int seconds = 10) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(seconds), [&] { return _Has(line); });
    }
    bool Has(const std::string& line) {
        std::lock_guard<std::mutex> guard(m_lock);
        return _Has(line);
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

private:
    bool _Has(const std::string& line) const {
        for (const std::string& entry : m_lines) {
            if (entry == line) {
                return true;
            }
        }
        return false;
    }
    void _Add(const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
        }
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};
