// JSON and digest helpers the lesson service's answers share.
#pragma once

#include <cJSON.h>

#include <string>

namespace kestest {

// The object printed on one line ("{}" when printing fails); the object is
// deleted.
std::string PrintAndFree(cJSON* json);

// The lower-case hex MD5 digest of the text.
std::string Md5Hex(const std::string& text);

// A new answer object {"code": code, "message": message}.
cJSON* CodeAnswer(int code, const char* message);

}  // namespace kestest
