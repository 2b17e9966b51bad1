// Texts between code page 936 (in which the program keeps its signalling
// texts) and UTF-8, through UTF-16 as Windows does; and the small text and
// number conversions of the signalling code.
#pragma once

#include <string>

// A null text gives an empty result; so does a text that cannot be
// converted.
std::string GbkToUtf8(const char* text);
std::string GbkToUtf8(const std::string& text);
std::string Utf8ToGbk(const char* text);
std::string Utf8ToGbk(const std::string& text);

double SignalTextToFloat(const std::string& text);
int SignalTextToInt(const std::string& text);
std::string SignalFloatToText(double value);
std::string SignalIntToText(int value);
