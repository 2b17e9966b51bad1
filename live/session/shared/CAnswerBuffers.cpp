#include "CAnswerBuffers.h"

CAnswerBuffers::~CAnswerBuffers() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (std::string* text : m_held) {
        delete text;
    }
    m_held.clear();
}

intptr_t CAnswerBuffers::Make() {
    auto text = std::make_unique<std::string>();
    std::lock_guard<std::mutex> guard(m_lock);
    m_held.insert(text.get());
    return reinterpret_cast<intptr_t>(text.release());
}

void CAnswerBuffers::Append(intptr_t value, const char* data, int64_t length) {
    std::string* text = reinterpret_cast<std::string*>(value);
    if (text != nullptr && data != nullptr && length > 0) {
        text->append(data, static_cast<size_t>(length));
    }
}

std::unique_ptr<std::string> CAnswerBuffers::Take(intptr_t value) {
    std::string* text = reinterpret_cast<std::string*>(value);
    std::lock_guard<std::mutex> guard(m_lock);
    if (text == nullptr || m_held.erase(text) == 0) {
        return nullptr;
    }
    return std::unique_ptr<std::string>(text);
}
