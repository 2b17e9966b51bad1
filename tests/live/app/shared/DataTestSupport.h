// The local data tests' oracle: AES-128-ECB without padding through OpenSSL,
// independent of the code under test, for the encrypted data files.
#pragma once

#include <string>
#include <vector>

#include <openssl/evp.h>

namespace DataTest {

inline std::string OpenSslEcb(const std::string& key, const std::string& input, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<unsigned char> out(input.size() + 32);
    int len1 = 0;
    int len2 = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                      nullptr, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &len1, reinterpret_cast<const unsigned char*>(input.data()),
                     static_cast<int>(input.size()));
    EVP_CipherFinal_ex(ctx, out.data() + len1, &len2);
    EVP_CIPHER_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(len1 + len2));
}

}  // namespace DataTest
