// MD5 digest (RFC 1321) of a byte sequence fed in pieces, with its text as
// 32 upper-case hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MD5 {
public:
    MD5();

    // Starts a new digest.
    void Init();
    // Feeds `count` bytes; a null pointer feeds nothing.
    void Update(const unsigned char* input, size_t count);
    // Pads and appends the length; the state then holds the digest.
    void Final();
    // Writes the digest of a finished run as 32 upper-case hexadecimal
    // digits plus NUL into `out` (33 characters).
    void ToHexString(wchar_t out[33]) const;
    // The hexadecimal digest of `count` bytes; empty text when no bytes are
    // given.
    void GetBufferMD5(const unsigned char* bytes, size_t count, std::wstring& out);

    // The digest as 16 bytes, in the order of the hexadecimal text.
    void GetDigest(unsigned char out[16]) const;

    // The digest of a file, read only (a read-only file has a digest too):
    // its text, and when asked the state words A and B (first) and C and D
    // (second), each pair high word first. False, with an empty text and
    // zero halves, when the file cannot be read.
    static bool GetFileMD5(const std::wstring& path, std::wstring& text, uint64_t* first = nullptr,
                           uint64_t* second = nullptr);

private:
    void Transform(const unsigned char block[64]);
    static void Decode(uint32_t* output, const unsigned char* input, size_t length);
    static void Encode(unsigned char* output, const uint32_t* input, size_t length);

    uint32_t m_state[4];  // A, B, C, D
    uint32_t m_count[2];  // message length in bits, low word first
    unsigned char m_buffer[64];
    unsigned char m_padding[64];
};
