// Numbers that the service sends as text ("7", " -12", "99999999999"),
// read as both clients' REST readers need them: never past their bounds.
#pragma once

#include <cstdint>

// Leading blanks, a sign and decimal digits, saturated to [low, high]; 0
// without digits, as atoi reads a word.
int64_t ParseLeadingNumber(const char* text, int64_t low, int64_t high);
