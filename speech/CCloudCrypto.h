// Digests and encodings used to sign and carry requests to the cloud
// recognition services, all through OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <string>

class CCloudCrypto {
public:
    // Standard Base64 (RFC 4648 alphabet) with "=" padding.
    static std::string Base64Encode(const void* data, size_t size);
    static std::string Base64Encode(const std::string& bytes) {
        return Base64Encode(bytes.data(), bytes.size());
    }

    // Raw 16-byte MD5 digest; empty when libcrypto fails.
    static std::string Md5(const std::string& bytes);

    // Raw 20-byte HMAC-SHA1 of `message` keyed with `key`; empty on failure.
    static std::string HmacSha1(const std::string& key, const std::string& message);
};
