// AES-128 in electronic-code-book mode, the cipher of the local data files.
// Every 16-byte block is enciphered on its own under the same key; the object
// computes its round keys once and is read-only afterwards.
#pragma once

#include <cstddef>

class AES {
public:
    // key: at least 16 bytes; the first 16 are the AES-128 key.
    explicit AES(const unsigned char* key);
    virtual ~AES();

    // Enciphers whole blocks in place while the block start is below length.
    // A length that is not a multiple of 16 still enciphers the last whole
    // block, so the buffer must reach the next multiple of 16.
    unsigned char* Encrypt(void* buffer, size_t length);
    unsigned char* Decrypt(void* buffer, size_t length);

    void EncryptBlock(unsigned char* block);
    void DecryptBlock(unsigned char* block);

private:
    void KeyExpansion(const unsigned char* key);
    void SubBytes(unsigned char state[4][4]);
    void ShiftRows(unsigned char state[4][4]);
    void MixColumns(unsigned char state[4][4]);
    void AddRoundKey(unsigned char state[4][4], const unsigned char roundKey[4][4]);
    void InvSubBytes(unsigned char state[4][4]);
    void InvShiftRows(unsigned char state[4][4]);
    void InvMixColumns(unsigned char state[4][4]);
    static unsigned char FFmul(unsigned char a, unsigned char b);

    unsigned char m_roundKeys[11][4][4];
};
