// Numbers that the service sends as text ("7", " -12", "99999999999"),
// read as both clients' REST readers need them: never past their bounds.
#pragma once

#include <cstdint>

struct cJSON;

// Leading blanks, a sign and decimal digits, saturated to [low, high]; 0
// without digits, as atoi reads a word.
int64_t ParseLeadingNumber(const char* text, int64_t low, int64_t high);

// A JSON member read as a number: a number truncated, or a text read as
// above, saturated to [low, high]; 0 when it is missing, of another type or
// not a number.
int64_t ReadJsonNumber(const cJSON* item, int64_t low, int64_t high);
