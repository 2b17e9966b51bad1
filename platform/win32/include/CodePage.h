// Code-page conversions: narrow text in a code page to wide text and back,
// through iconv. CP_ACP, the ANSI code page, is code page 936 (simplified
// Chinese, GBK), that of the machines the program is made for.
#pragma once

#include "KesWinDef.h"

#define CP_ACP 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_FLAGS 1004L

typedef const CHAR* LPCCH;
typedef const WCHAR* LPCWCH;
typedef BOOL* LPBOOL;

// `count` -1: the text ends at its NUL, which is converted too. An output
// size of 0 asks for the size needed. 0 on failure (GetLastError tells:
// ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER for an unknown code
// page or bad sizes, ERROR_NO_UNICODE_TRANSLATION for an invalid sequence
// under MB_ERR_INVALID_CHARS). Without that flag an invalid sequence
// becomes U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int count, LPWSTR wide, int wideCount);
// Characters the code page lacks become the default character ("?" unless
// one is given) and set *usedDefault. CP_UTF8 takes no default character.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int count, LPSTR multiByte,
                        int multiByteCount, LPCCH defaultChar, LPBOOL usedDefault);
