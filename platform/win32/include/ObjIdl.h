// Streams of our Win32 subset: the IStream interface over a file, as the
// shell hands it out (SHCreateStreamOnFileEx). Only what the program's
// archive code reads and writes through.
#pragma once

#include "KesWinDef.h"
#include "KesWinBase.h"
#include "FileApi.h"
#include "PropertyStore.h"

#ifndef STGM_READ
#define STGM_READ 0x00000000u
#endif
#define STGM_WRITE 0x00000001u
#define STGM_READWRITE 0x00000002u
#define STGM_SHARE_DENY_NONE 0x00000040u
#define STGM_SHARE_DENY_WRITE 0x00000020u
#define STGM_CREATE 0x00001000u
#define STGM_FAILIFTHERE 0x00000000u

#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u

#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u

#define STG_E_INVALIDFUNCTION static_cast<HRESULT>(0x80030001u)
#define STG_E_WRITEFAULT static_cast<HRESULT>(0x8003001Du)
#define STG_E_READFAULT static_cast<HRESULT>(0x8003001Eu)

typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER;

typedef struct tagSTATSTG {
    LPWSTR pwcsName;  // null with STATFLAG_NONAME; else freed by the caller (CoTaskMemFree)
    DWORD type;       // 2: a stream
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    GUID clsid;
    DWORD grfStateBits;
    DWORD reserved;
} STATSTG;

struct ISequentialStream : public IUnknown {
    // S_OK, or S_FALSE when fewer bytes than asked were there (the end).
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

struct IStream : public ISequentialStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
};

extern const IID IID_ISequentialStream;
extern const IID IID_IStream;

// A stream on a file. mode: STGM_READ, STGM_WRITE or STGM_READWRITE, with
// STGM_CREATE to create or empty the file. create: the file may be made
// when missing. The stream starts at offset 0 and closes the file with its
// last Release. Errors as HRESULT_FROM_WIN32 of the file's error.
HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD attributes, BOOL create,
                               IStream* streamTemplate, IStream** stream);
