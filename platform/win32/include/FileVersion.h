// The version resource of a program file. A program here carries its
// version as a note that the build writes into it: the text
// "KESVERSIONNOTE:" followed by "a.b.c.d" and a NUL (KES_VERSION_NOTE below).
// A file without a note, or with one that is not four numbers up to 65535,
// has no version resource.
#pragma once

#include "KesWinDef.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// The block's size; 0 (ERROR_RESOURCE_TYPE_NOT_FOUND, or the file's error)
// when the file has no version note.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// Only the root block "\\": the VS_FIXEDFILEINFO inside `block`.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

// Puts the version note into the program that compiles this (one source of
// the program, at namespace scope): KES_VERSION_NOTE("1.0.0.5")
#define KES_VERSION_NOTE(version) \
    extern "C" __attribute__((used)) const char kKesVersionNote[] = "KESVERSIONNOTE:" version
