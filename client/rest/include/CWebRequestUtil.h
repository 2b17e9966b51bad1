// The REST client's stateless dispatcher and the one set of JSON readers that
// every answer parser of the main client reads with.
#pragma once

#include <cstdint>
#include <string>

struct cJSON;

// An answer parser: (status, host, path, body). status is 3 for a completed
// request and 4 for a failed one; body is the collected answer, maybe empty.
typedef void (*WebResponseParser)(int status, const char* host, const char* path, const std::string& body);

// What a posted request carries in the pool's pointer-sized user value: a
// pointer to one of these static entries.
struct WebParserEntry {
    WebResponseParser parser;
};

class CWebRequestUtil {
public:
    CWebRequestUtil() = default;
    CWebRequestUtil(const CWebRequestUtil&) = delete;
    CWebRequestUtil& operator=(const CWebRequestUtil&) = delete;

    // Runs the entry's parser, then logs path, status and length. The body
    // itself is never logged: login answers carry tokens and secrets.
    void DispatchResponse(const WebParserEntry* entry, int status, const char* host, const char* path,
                          const std::string& body);

    // Members are found by their exact name; a member of an absent or
    // non-object value is absent.
    static const cJSON* Member(const cJSON* object, const char* name);
    // Integer rule: a string with text is read as leading blanks, a sign and
    // digits; otherwise the number, truncated toward zero; absent 0. Values
    // past the type saturate.
    static int ReadInt(const cJSON* object, const char* name);
    static int64_t ReadInt64(const cJSON* object, const char* name);
    // A string member's text; anything else "".
    static std::string ReadText(const cJSON* object, const char* name);
    static std::wstring ReadWText(const cJSON* object, const char* name);
    // A list entry as text: its string, or a number's integer value written
    // in decimal; "" otherwise.
    static std::string ItemText(const cJSON* item);
    // "code" present and 0, as a number or a text of digits; a missing
    // "code" or a word fails.
    static bool IsCodeSuccess(const cJSON* root);
    // "state" present and 1 by the same rule.
    static bool IsStateSuccess(const cJSON* root);
};
