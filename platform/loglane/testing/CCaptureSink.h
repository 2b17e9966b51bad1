// Tests: collects the log lines written while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Loglane.h"

namespace Loglane {

// Collects the text of every line written while it lives.
class CCaptureSink {
public:
    CCaptureSink();
    ~CCaptureSink();
    CCaptureSink(const CCaptureSink&) = delete;
    CCaptureSink& operator=(const CCaptureSink&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(const std::string& text) const;  // some line contains text
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    int m_id;
};

}  // namespace Loglane
