#include "SpeechJson.h"

#include <exception>
#include <memory>

#include "Loglane.h"

namespace SpeechJson {

bool Parse(const char* text, size_t size, Json::Value* root) {
    *root = Json::Value();
    if (text == nullptr) {
        return false;
    }
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (reader->parse(text, text + size, root, &errors)) {
            return true;
        }
    } catch (const std::exception& error) {
        Loglane::ErrorLog("SpeechJson::Parse, %zu bytes refused: %s", size, error.what());
    }
    *root = Json::Value();
    return false;
}

bool Parse(const std::string& text, Json::Value* root) {
    return Parse(text.data(), text.size(), root);
}

}  // namespace SpeechJson
