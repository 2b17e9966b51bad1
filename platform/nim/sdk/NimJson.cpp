#include "NimJson.h"

#include <climits>
#include <cstring>

#include "KesWideText.h"

namespace KesNimJson {

namespace {

// cJSON's bound on nesting.
constexpr int kMaxDepth = 1000;

class CReader {
public:
    explicit CReader(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    void SkipSpace() {
        // cJSON takes every byte up to the space as one.
        while (m_at < m_end && static_cast<unsigned char>(*m_at) <= 0x20) {
            ++m_at;
        }
    }
    bool Take(char c) {
        SkipSpace();
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool AtEnd() const { return m_at >= m_end; }
    char Peek() const { return *m_at; }
    const char* At() const { return m_at; }

    // A string whose opening quote is next; decoded into `out`.
    bool String(std::string& out) {
        if (m_at >= m_end || *m_at != '"') {
            return false;
        }
        ++m_at;
        out.clear();
        while (m_at < m_end) {
            const char* run = m_at;
            while (m_at < m_end && *m_at != '"' && *m_at != '\\') {
                ++m_at;
            }
            out.append(run, static_cast<size_t>(m_at - run));
            if (m_at >= m_end) {
                return false;
            }
            if (*m_at == '"') {
                ++m_at;
                return true;
            }
            if (!_Escape(out)) {
                return false;
            }
        }
        return false;
    }

    // A number, as cJSON reads one: the longest run of its characters,
    // converted as far as it goes (locale aside); its valueint.
    bool Number(int& valueint) {
        const char* start = m_at;
        bool plainInteger = true;
        int digits = 0;
        while (m_at < m_end) {
            char c = *m_at;
            if (c >= '0' && c <= '9') {
                ++digits;
            } else if (c == '-' && m_at == start) {
            } else if (c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.') {
                plainInteger = false;
            } else {
                break;
            }
            ++m_at;
        }
        if (plainInteger && digits > 0 && digits <= 18) {
            int64_t value = 0;
            for (const char* p = *start == '-' ? start + 1 : start; p < m_at; ++p) {
                value = value * 10 + (*p - '0');
            }
            value = *start == '-' ? -value : value;
            valueint = value >= INT_MAX ? INT_MAX : (value <= INT_MIN ? INT_MIN : static_cast<int>(value));
            return true;
        }
        double number = 0;
        auto [end, error] = std::from_chars(start, m_at, number);
        if (end == start) {
            return false;
        }
        m_at = end;
        if (error == std::errc::result_out_of_range) {
            // Beyond a double: an exponent below its range is a zero, above
            // it the sign's end of the int range.
            std::string_view taken(start, static_cast<size_t>(end - start));
            size_t exponent = taken.find_first_of("eE");
            bool tiny = exponent != std::string_view::npos && exponent + 1 < taken.size() &&
                        taken[exponent + 1] == '-';
            valueint = tiny ? 0 : (*start == '-' ? INT_MIN : INT_MAX);
            return true;
        }
        valueint = number >= INT_MAX ? INT_MAX : (number <= INT_MIN ? INT_MIN : static_cast<int>(number));
        return true;
    }

    bool Literal(const char* word) {
        size_t length = strlen(word);
        if (static_cast<size_t>(m_end - m_at) < length || std::string_view(m_at, length) != word) {
            return false;
        }
        m_at += length;
        return true;
    }

    // Any value, checked and passed over.
    bool Skip(int depth) {
        SkipSpace();
        if (m_at >= m_end || depth >= kMaxDepth) {
            return false;
        }
        std::string ignored;
        int number = 0;
        switch (*m_at) {
            case '"':
                return String(ignored);
            case '{':
            case '[': {
                const char close = *m_at == '{' ? '}' : ']';
                ++m_at;
                if (Take(close)) {
                    return true;
                }
                do {
                    if (close == '}') {
                        SkipSpace();
                        if (!String(ignored) || !Take(':')) {
                            return false;
                        }
                    }
                    if (!Skip(depth + 1)) {
                        return false;
                    }
                } while (Take(','));
                return Take(close);
            }
            case 't':
                return Literal("true");
            case 'f':
                return Literal("false");
            case 'n':
                return Literal("null");
            default:
                return (*m_at == '-' || (*m_at >= '0' && *m_at <= '9')) && Number(number);
        }
    }

private:
    bool _Hex4(unsigned& value) {
        if (m_end - m_at < 4) {
            return false;
        }
        // As cJSON has it: four characters that are not all hex digits
        // stand for U+0000, which ends the string's C text.
        if (std::from_chars(m_at, m_at + 4, value, 16).ptr != m_at + 4) {
            value = 0;
        }
        m_at += 4;
        return true;
    }
    // A backslash and what it stands for.
    bool _Escape(std::string& out) {
        ++m_at;
        if (m_at >= m_end) {
            return false;
        }
        char c = *m_at++;
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return false;
        }
        unsigned code = 0;
        if (!_Hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            // The first half of a pair: its second half must follow.
            unsigned low = 0;
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u') {
                return false;
            }
            m_at += 2;
            if (!_Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            code = 0x10000 + (((code & 0x3FF) << 10) | (low & 0x3FF));
        }
        out += KesWin32::WideToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
        return true;
    }

    const char* m_at;
    const char* m_end;
};

}  // namespace

bool CJsonObject::Read(std::string_view text) {
    m_members.clear();
    CReader reader(text);
    if (!reader.Take('{')) {
        return false;
    }
    if (reader.Take('}')) {
        return true;
    }
    do {
        Member member;
        reader.SkipSpace();
        if (!reader.String(member.name) || !reader.Take(':')) {
            m_members.clear();
            return false;
        }
        reader.SkipSpace();
        bool ok = !reader.AtEnd();
        if (ok) {
            const char* start = reader.At();
            switch (reader.Peek()) {
                case '"':
                    member.kind = EKind::kString;
                    ok = reader.String(member.text);
                    break;
                case '{':
                case '[':
                    member.kind = reader.Peek() == '{' ? EKind::kObject : EKind::kArray;
                    ok = reader.Skip(1);
                    member.value = std::string_view(start, static_cast<size_t>(reader.At() - start));
                    break;
                case 't':
                    member.kind = EKind::kTrue;
                    ok = reader.Literal("true");
                    break;
                case 'f':
                    member.kind = EKind::kFalse;
                    ok = reader.Literal("false");
                    break;
                case 'n':
                    member.kind = EKind::kNull;
                    ok = reader.Literal("null");
                    break;
                default:
                    member.kind = EKind::kNumber;
                    ok = (reader.Peek() == '-' || (reader.Peek() >= '0' && reader.Peek() <= '9')) &&
                         reader.Number(member.number);
                    break;
            }
        }
        if (!ok) {
            m_members.clear();
            return false;
        }
        m_members.push_back(std::move(member));
    } while (reader.Take(','));
    if (!reader.Take('}')) {
        m_members.clear();
        return false;
    }
    return true;
}

const CJsonObject::Member* CJsonObject::_Find(std::string_view name) const {
    for (const Member& member : m_members) {
        if (member.name == name) {
            return &member;
        }
    }
    return nullptr;
}

bool CJsonObject::IsString(std::string_view name) const {
    const Member* member = _Find(name);
    return member != nullptr && member->kind == EKind::kString;
}

std::string CJsonObject::Text(std::string_view name) const {
    const Member* member = _Find(name);
    if (member == nullptr || member->kind != EKind::kString) {
        return std::string();
    }
    return std::string(member->text.c_str());
}

int CJsonObject::Int(std::string_view name) const {
    const Member* member = _Find(name);
    return member != nullptr && member->kind == EKind::kNumber ? member->number : 0;
}

std::string_view CJsonObject::Object(std::string_view name) const {
    const Member* member = _Find(name);
    return member != nullptr && member->kind == EKind::kObject ? member->value : std::string_view();
}

}  // namespace KesNimJson
