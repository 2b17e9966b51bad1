// The answer texts of the REST requests in flight. A text is made when a
// request goes to the transfer pool (its address rides as the request's user
// value), filled as the answer's bytes come, and handed out exactly once: to
// the handler when the request ends, or freed when the pool drops it. A
// notification for a text that is no longer held (handed out already, or a
// request the pool reported twice) finds nothing and touches no memory.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CAnswerBuffers {
public:
    CAnswerBuffers() = default;
    ~CAnswerBuffers();
    CAnswerBuffers(const CAnswerBuffers&) = delete;
    CAnswerBuffers& operator=(const CAnswerBuffers&) = delete;

    // A new empty text, held; the value that stands for it.
    intptr_t Make();
    // Appends exactly the bytes received (an answer may hold NUL bytes) to
    // the text `value` stands for. The pool's one worker for the request is
    // the only writer until the text is taken.
    static void Append(intptr_t value, const char* data, int64_t length);
    // The text `value` stands for, no longer held; null when it is not held.
    std::unique_ptr<std::string> Take(intptr_t value);
    // Frees the text `value` stands for, when it is held.
    void Free(intptr_t value) { Take(value); }
    // How many texts are held now.
    size_t Count() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_held.size();
    }

private:
    std::mutex m_lock;
    std::set<std::string*> m_held;
};
