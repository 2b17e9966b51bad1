/*
 * Builds and prints cJSON answers and hashes text with OpenSSL; CodeAnswer gives the caller a tree
 * to own, which PrintAndFree can print and delete.
 */
#include "LessonServiceJson.h"

#include <openssl/evp.h>

#include <cstdio>

namespace kestest {

std::string PrintAndFree(cJSON* json) {
    char* text = cJSON_PrintUnformatted(json);
    std::string out = text != nullptr ? text : "{}";
    cJSON_free(text);
    cJSON_Delete(json);
    return out;
}

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string out;
    // Two digits and the terminating zero; %02x keeps a leading zero, so byte 10 becomes "0a" and
    // 16 bytes give 32 characters.
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(hex, sizeof(hex), "%02x", digest[i]);
        out += hex;
    }
    return out;
}

cJSON* CodeAnswer(int code, const char* message) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "code", code);
    cJSON_AddStringToObject(root, "message", message);
    return root;
}

}  // namespace kestest
