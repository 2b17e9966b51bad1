// BSTR of our Win32 subset: a wide text with its length kept in front, as
// OLE allocates it. Freed only by SysFreeString.
#pragma once

#include "KesWinDef.h"

typedef WCHAR* BSTR;

// A copy of the NUL-terminated text; null for a null text or no memory.
BSTR SysAllocString(LPCWSTR text);
// A text of `length` characters copied from `text` (left zero when text is
// null), plus a NUL.
BSTR SysAllocStringLen(LPCWSTR text, UINT length);
void SysFreeString(BSTR text);
// Characters in the text (without the NUL); 0 for null.
UINT SysStringLen(BSTR text);
