#include "CCloudCrypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>
#include <vector>

std::string CCloudCrypto::Base64Encode(const void* data, size_t size) {
    if (size == 0) {
        return std::string();
    }
    // EVP_EncodeBlock takes an int length; encode in slices that are a
    // multiple of 3 bytes so that the pieces join without padding between.
    const size_t kSlice = 3 * 1024 * 1024;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::vector<unsigned char> buffer(kSlice / 3 * 4 + 1);
    for (size_t done = 0; done < size;) {
        size_t n = size - done < kSlice ? size - done : kSlice;
        int written = EVP_EncodeBlock(buffer.data(), in + done, static_cast<int>(n));
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(written));
        done += n;
    }
    return out;
}

std::string CCloudCrypto::Md5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string CCloudCrypto::HmacSha1(const std::string& key, const std::string& message) {
    if (key.size() > static_cast<size_t>(INT_MAX)) {
        return std::string();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &length) == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}
