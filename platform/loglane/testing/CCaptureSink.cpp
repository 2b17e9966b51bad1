/*
 * Registers a log sink for the object's lifetime and stores each line's text; m_lock guards the
 * list, as lines can come from other threads.
 */
#include "CCaptureSink.h"

#include <algorithm>

namespace Loglane {

CCaptureSink::CCaptureSink() {
    m_id = AddSinkForTesting([this](Level, const std::string& text) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(text);
    });
}

CCaptureSink::~CCaptureSink() {
    // Removal takes the log's lock, which is held while sinks run, so no callback outlives the
    // object.
    RemoveSinkForTesting(m_id);
}

std::vector<std::string> CCaptureSink::Lines() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

bool CCaptureSink::Contains(const std::string& text) const {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const std::string& line : m_lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void CCaptureSink::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
}

}  // namespace Loglane
