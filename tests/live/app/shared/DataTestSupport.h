// Small helpers of the local data, paths and registry tests: a private
// temporary folder per test (the test-support library's), whole-file reads
// and writes, wide paths and an AES oracle.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "CTempFolder.h"
#include "KesWideText.h"

namespace DataTest {

// The one temporary folder of the tests.
using kestest::CTempFolder;

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The wide form of a test path, as the code under test takes it.
inline std::wstring WidePath(const std::filesystem::path& path) {
    return KesWin32::Utf8ToWide(path.string());
}

// AES-128-ECB without padding through OpenSSL: the independent oracle of the
// encrypted data files.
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
