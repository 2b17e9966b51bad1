#include "CCmdLineArgs.h"

#include <cwctype>

CCmdLineArgs::CCmdLineArgs(const wchar_t* text, const wchar_t* separator)
    : m_separator(separator != nullptr ? separator : L""), m_text(text != nullptr ? text : L"") {
    if (text != nullptr && text[0] != L'\0') {
        Parse(text, separator);
    }
}

CCmdLineArgs::~CCmdLineArgs() = default;

void CCmdLineArgs::Parse(const wchar_t* text, const wchar_t* separator) {
    m_pairs.clear();
    m_text = text != nullptr ? text : L"";
    m_separator = separator != nullptr ? separator : L"";
    if (m_separator.empty()) {
        // Without a separator the whole text would be one piece; nothing in
        // either program writes such a line.
        return;
    }
    m_text += m_separator;

    size_t pos = 0;
    while (pos < m_text.size()) {
        size_t end = m_text.find(m_separator, pos);
        if (end == std::wstring::npos) {
            end = m_text.size();
        }
        std::wstring piece = m_text.substr(pos, end - pos);
        pos = end + m_separator.size();
        if (piece.empty()) {
            continue;
        }
        size_t eq = piece.find(L'=');
        if (eq == std::wstring::npos) {
            m_pairs[piece] = piece;
            continue;
        }
        std::wstring key = piece.substr(0, eq);
        std::wstring value = piece.substr(eq + 1);
        if (key.empty() || value.empty()) {
            continue;
        }
        m_pairs[key] = DecodeValue(value);
    }
}

std::wstring CCmdLineArgs::GetValue(const wchar_t* key) const {
    if (key == nullptr || key[0] == L'\0') {
        return std::wstring();
    }
    auto it = m_pairs.find(key);
    return it == m_pairs.end() ? std::wstring() : it->second;
}

std::wstring CCmdLineArgs::SetValue(const wchar_t* key, const wchar_t* value) {
    if (key == nullptr || key[0] == L'\0') {
        return std::wstring();
    }
    std::wstring previous = GetValue(key);
    m_pairs[key] = value != nullptr ? value : L"";
    return previous;
}

std::wstring CCmdLineArgs::ToString() {
    std::wstring text;
    for (const auto& pair : m_pairs) {
        text += pair.first;
        text += L"=";
        text += EncodeValue(pair.second);
        text += m_separator;
    }
    m_text = text;
    return text;
}

std::wstring CCmdLineArgs::EncodeValue(const std::wstring& value) {
    std::wstring out;
    out.reserve(value.size());
    for (wchar_t c : value) {
        switch (c) {
            case L'%':
                out += L"%25";
                break;
            case L',':
                out += L"%2C";
                break;
            case L'=':
                out += L"%3D";
                break;
            case L'"':
                // A quote would end or start a quoted stretch of the command
                // line the value travels in, and be lost there.
                out += L"%22";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::wstring CCmdLineArgs::DecodeValue(const std::wstring& value) {
    // Only the four escapes the writer produces are decoded, so a value that
    // holds some other "%xx" (from an older writer) passes unchanged.
    std::wstring out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == L'%' && i + 2 < value.size()) {
            wchar_t hi = value[i + 1];
            wchar_t lo = towupper(value[i + 2]);
            if (hi == L'2' && lo == L'5') {
                out += L'%';
                i += 2;
                continue;
            }
            if (hi == L'2' && lo == L'2') {
                out += L'"';
                i += 2;
                continue;
            }
            if (hi == L'2' && lo == L'C') {
                out += L',';
                i += 2;
                continue;
            }
            if (hi == L'3' && lo == L'D') {
                out += L'=';
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}
