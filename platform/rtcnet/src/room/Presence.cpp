/*
 * Writes a member's presence record as JSON and reads it back with cJSON. The account and user
 * name are not in the text, so ReadPresence keeps those of the member passed in, which the caller
 * fills from the topic. Its outputs change only once the whole record has proved valid.
 */
#include <cjson/cJSON.h>

#include <memory>

#include "Member.h"

namespace KesRtcNet {

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The caller owns the returned object; WritePresence hands it to the root, which frees it along
// with itself.
cJSON* TextMap(const std::map<std::string, std::string>& values) {
    cJSON* object = cJSON_CreateObject();
    for (const auto& [key, value] : values) {
        cJSON_AddStringToObject(object, key.c_str(), value.c_str());
    }
    return object;
}

bool ReadTextMap(const cJSON* object, std::map<std::string, std::string>& values) {
    // A missing map reads as empty, but a JSON null or another type is an error. On failure some
    // values may already be filled in, so the caller passes a scratch member.
    if (object == nullptr) {
        return true;
    }
    if (!cJSON_IsObject(object)) {
        return false;
    }
    for (const cJSON* item = object->child; item != nullptr; item = item->next) {
        if (!cJSON_IsString(item) || item->string == nullptr) {
            return false;
        }
        values[item->string] = item->valuestring;
    }
    return true;
}

}  // namespace

// An offline member named Ann who left on purpose, with no attributes, tracks or marker, gives
// {"state":"offline","reason":"quit","name":"Ann","attributes":{},"tracks":{},"marker":""}.
std::string WritePresence(const Member& member, const std::string& marker) {
    JsonPtr root(cJSON_CreateObject(), &cJSON_Delete);
    cJSON_AddStringToObject(root.get(), "state", member.online ? "online" : "offline");
    if (!member.online) {
        cJSON_AddStringToObject(root.get(), "reason", member.dropped ? "dropped" : "quit");
    }
    cJSON_AddStringToObject(root.get(), "name", member.name.c_str());
    cJSON_AddItemToObject(root.get(), "attributes", TextMap(member.attributes));
    cJSON_AddItemToObject(root.get(), "tracks", TextMap(member.tracks));
    cJSON_AddStringToObject(root.get(), "marker", marker.c_str());
    char* text = cJSON_PrintUnformatted(root.get());
    std::string result = text != nullptr ? text : "";
    // The printed text belongs to cJSON's allocator and is released only after it has been copied.
    cJSON_free(text);
    return result;
}

bool ReadPresence(const std::string& text, Member& member, std::string& marker) {
    JsonPtr root(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
    if (!root || !cJSON_IsObject(root.get())) {
        return false;
    }
    const cJSON* state = cJSON_GetObjectItemCaseSensitive(root.get(), "state");
    const cJSON* reason = cJSON_GetObjectItemCaseSensitive(root.get(), "reason");
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(root.get(), "name");
    const cJSON* mark = cJSON_GetObjectItemCaseSensitive(root.get(), "marker");
    // Only the state is required; the other three may be absent, but must be strings if present.
    if (!cJSON_IsString(state) || (reason != nullptr && !cJSON_IsString(reason)) ||
        (name != nullptr && !cJSON_IsString(name)) || (mark != nullptr && !cJSON_IsString(mark))) {
        return false;
    }
    Member parsed = member;
    // A record is complete, not a difference: clearing the maps makes attributes and tracks that
    // it no longer lists disappear.
    parsed.attributes.clear();
    parsed.tracks.clear();
    std::string stateText = state->valuestring;
    if (stateText != "online" && stateText != "offline") {
        return false;
    }
    parsed.online = stateText == "online";
    // Offline without a reason, or with another reason, reads as a normal departure; an online
    // record is never dropped.
    parsed.dropped = !parsed.online && reason != nullptr && std::string(reason->valuestring) == "dropped";
    parsed.name = name != nullptr ? name->valuestring : "";
    if (!ReadTextMap(cJSON_GetObjectItemCaseSensitive(root.get(), "attributes"), parsed.attributes) ||
        !ReadTextMap(cJSON_GetObjectItemCaseSensitive(root.get(), "tracks"), parsed.tracks)) {
        return false;
    }
    member = parsed;
    marker = mark != nullptr ? mark->valuestring : "";
    return true;
}

}  // namespace KesRtcNet
