// JSON parsing for texts from outside the library (configuration texts and
// service replies). jsoncpp throws on some malformed input, for instance
// nesting deeper than its stack limit; an exception must never leave a
// worker thread or an export, so this wrapper turns it into a failed parse.
#pragma once

#include <cstddef>
#include <string>

#include <json/json.h>

namespace SpeechJson {

// True when [text, text + size) is one JSON value; *root then holds it.
// On failure *root is null.
bool Parse(const char* text, size_t size, Json::Value* root);
bool Parse(const std::string& text, Json::Value* root);

}  // namespace SpeechJson
