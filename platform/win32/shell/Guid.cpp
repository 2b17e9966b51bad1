#include "Guid.h"

#include <windows.h>

#include <uuid/uuid.h>

HRESULT CoCreateGuid(GUID* guid) {
    if (guid == nullptr) {
        return E_POINTER;
    }
    uuid_t bytes;
    uuid_generate_random(bytes);
    // libuuid gives the RFC 4122 byte order: the first three fields big-endian.
    guid->Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
                  (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
    guid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        guid->Data4[i] = bytes[8 + i];
    }
    return S_OK;
}
