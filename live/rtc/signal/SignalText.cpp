#include "SignalText.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string Convert(const char* text, UINT from, UINT to) {
    if (text == nullptr || *text == '\0') {
        return std::string();
    }
    int wideSize = MultiByteToWideChar(from, 0, text, -1, nullptr, 0);
    if (wideSize <= 0) {
        return std::string();
    }
    std::wstring wide(static_cast<size_t>(wideSize), L'\0');
    MultiByteToWideChar(from, 0, text, -1, &wide[0], wideSize);
    int size = WideCharToMultiByte(to, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return std::string();
    }
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(to, 0, wide.c_str(), -1, &result[0], size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size - 1));
    return result;
}

}  // namespace

std::string GbkToUtf8(const char* text) {
    return Convert(text, 936, CP_UTF8);
}

std::string GbkToUtf8(const std::string& text) {
    return GbkToUtf8(text.c_str());
}

std::string Utf8ToGbk(const char* text) {
    return Convert(text, CP_UTF8, 936);
}

std::string Utf8ToGbk(const std::string& text) {
    return Utf8ToGbk(text.c_str());
}

double SignalTextToFloat(const std::string& text) {
    return atof(text.c_str());
}

int SignalTextToInt(const std::string& text) {
    return atoi(text.c_str());
}

std::string SignalFloatToText(double value) {
    char buffer[1000];
    snprintf(buffer, sizeof(buffer), "%f", value);
    return buffer;
}

std::string SignalIntToText(int value) {
    char buffer[1000];
    snprintf(buffer, sizeof(buffer), "%d", value);
    return buffer;
}
