#include "UrlLogMask.h"

#include <algorithm>
#include <cctype>

namespace KESTRIN {

namespace {

const char* const kMasked = "***";

// Masks the credential values of one "a=b&c=d" run; the run ends at the
// end of the text or at the first character of stops.
std::string MaskPairs(const std::string& pairs) {
    std::string out;
    size_t pos = 0;
    while (pos <= pairs.size()) {
        size_t end = pairs.find_first_of("&;", pos);
        if (end == std::string::npos)
            end = pairs.size();
        std::string piece = pairs.substr(pos, end - pos);
        size_t eq = piece.find('=');
        if (eq != std::string::npos && eq + 1 < piece.size() && IsCredentialQueryKey(piece.substr(0, eq))) {
            piece = piece.substr(0, eq + 1) + kMasked;
        }
        out += piece;
        if (end == pairs.size())
            break;
        out += pairs[end];
        pos = end + 1;
    }
    return out;
}

}  // namespace

bool IsCredentialQueryKey(const std::string& key) {
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* whole : {"t", "tk", "sid"}) {
        if (lower == whole)
            return true;
    }
    for (const char* word :
         {"token", "secret", "password", "passwd", "pwd", "sign", "key", "auth", "ticket"}) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

std::string MaskUrlForLog(const std::string& url) {
    std::string head = url;
    std::string query;
    std::string fragment;
    size_t hash = head.find('#');
    if (hash != std::string::npos) {
        fragment = head.substr(hash + 1);
        head.resize(hash);
    }
    size_t question = head.find('?');
    bool hasQuery = question != std::string::npos;
    if (hasQuery) {
        query = head.substr(question + 1);
        head.resize(question);
    }
    // "scheme://user:password@host": the password goes.
    size_t authority = head.find("://");
    if (authority != std::string::npos) {
        size_t hostStart = authority + 3;
        size_t hostEnd = head.find('/', hostStart);
        if (hostEnd == std::string::npos)
            hostEnd = head.size();
        size_t at = head.rfind('@', hostEnd);
        if (at != std::string::npos && at >= hostStart) {
            size_t colon = head.find(':', hostStart);
            if (colon != std::string::npos && colon < at) {
                head = head.substr(0, colon + 1) + kMasked + head.substr(at);
            }
        }
    }
    std::string out = head;
    if (hasQuery)
        out += "?" + MaskPairs(query);
    if (hash != std::string::npos)
        out += "#" + MaskPairs(fragment);
    return out;
}

}  // namespace KESTRIN
