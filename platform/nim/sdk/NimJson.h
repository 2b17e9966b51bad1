// The JSON texts that the SDK's exported functions and the wrapper hand each
// other, and those on the wire: reading an object, writing one.
//
// Every message passes through several of these texts on each side, so the
// message's own texts are read straight from their text (CJsonObject) and
// written straight into one string (CJsonWriter), in the very forms cJSON
// reads and prints, instead of through a tree of cJSON items: a tree costs
// allocations and frees for every member and name, and cJSON prints every
// number as a double through printf and a checking scanf ("%1.15g"), a
// microsecond or more per field on this kind of machine. The fields written
// are whole numbers, as their digits: the same text as cJSON's for every
// value under 10^15, and exact above it. The texts off a message's way
// (logins, notifications) keep cJSON's tree.
#pragma once

#include <cjson/cJSON.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KesNimJson {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

inline std::string StringOf(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? item->valuestring : "";
}

inline int IntOf(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? item->valueint : 0;
}

// One object read from its text, with its members as cJSON would give
// them, without a tree of items: the text is checked whole as cJSON checks
// it (nesting bounded alike, whatever follows the object ignored), and the
// members of the top level are kept, the first of a name found. Strings
// come decoded, numbers as cJSON's valueint, nested objects as their text.
class CJsonObject {
public:
    // False when the text is no JSON object; the object is empty then.
    bool Read(std::string_view text);
    bool IsString(std::string_view name) const;
    // "" unless a string (a C string, as cJSON's valuestring: up to a NUL).
    std::string Text(std::string_view name) const;
    // 0 unless a number; otherwise cut to the int range as cJSON cuts it.
    int Int(std::string_view name) const;
    // The text of a member that is an object; empty otherwise.
    std::string_view Object(std::string_view name) const;

private:
    enum class EKind { kString, kNumber, kTrue, kFalse, kNull, kObject, kArray };
    struct Member {
        std::string name;
        EKind kind = EKind::kNull;
        std::string text;        // a string's decoded value
        int number = 0;          // a number's valueint
        std::string_view value;  // an object's text
    };
    const Member* _Find(std::string_view name) const;
    std::vector<Member> m_members;
};

// One object, field by field; Done closes it and hands over its text.
class CJsonWriter {
public:
    CJsonWriter() {
        m_text.reserve(192);
        m_text += '{';
    }
    // A C string, as cJSON takes it: up to its first NUL.
    CJsonWriter& Text(const char* name, const std::string& value) {
        _Name(name);
        _Quoted(value.c_str());
        return *this;
    }
    CJsonWriter& Integer(const char* name, int64_t value) {
        _Name(name);
        char digits[24];
        m_text.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
        return *this;
    }
    CJsonWriter& Bool(const char* name, bool value) {
        _Name(name);
        m_text += value ? "true" : "false";
        return *this;
    }
    // `json`: a whole JSON value already written (another writer's object).
    CJsonWriter& Value(const char* name, const std::string& json) {
        _Name(name);
        m_text += json;
        return *this;
    }
    std::string Done() {
        m_text += '}';
        return std::move(m_text);
    }

private:
    void _Name(const char* name) {
        if (m_text.size() > 1) {
            m_text += ',';
        }
        _Quoted(name);
        m_text += ':';
    }
    // cJSON's escapes: the quote, the backslash and the controls below 0x20,
    // those with a letter of their own by it; every other byte as it is.
    void _Quoted(const char* value) {
        static const char kHex[] = "0123456789abcdef";
        m_text += '"';
        for (const char* at = value; *at != '\0'; ++at) {
            unsigned char c = static_cast<unsigned char>(*at);
            if (c >= 0x20 && c != '"' && c != '\\') {
                m_text += static_cast<char>(c);
                continue;
            }
            m_text += '\\';
            switch (c) {
                case '"':
                case '\\':
                    m_text += static_cast<char>(c);
                    break;
                case '\b':
                    m_text += 'b';
                    break;
                case '\f':
                    m_text += 'f';
                    break;
                case '\n':
                    m_text += 'n';
                    break;
                case '\r':
                    m_text += 'r';
                    break;
                case '\t':
                    m_text += 't';
                    break;
                default:
                    m_text += "u00";
                    m_text += kHex[c >> 4];
                    m_text += kHex[c & 15];
                    break;
            }
        }
        m_text += '"';
    }
    std::string m_text;
};

}  // namespace KesNimJson
