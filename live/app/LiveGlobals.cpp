/*
 * Holds the tiles row by row: index 2 is bottom left.
 */
#include "LiveGlobals.h"

const wchar_t* const g_szVideoPos2x2[4] = {
    L"0,0,%50,%50",
    L"%50,0,-0,%50",
    L"0,%50,%50,-0",
    L"%50,%50,-0,-0",
};
