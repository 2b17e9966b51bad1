// A source of the program's resources (layouts, strings, images), addressed
// by type and name ("LAYOUT", "XML_MAINWND").
#pragma once

#include <string>

#include "IObjRef.h"
#include "SouiDefs.h"

namespace SOUI {

enum BUILTIN_RESTYPE {
    RES_PE = 0,    // the resources of a loaded module (here: the program's res folder)
    RES_FILE = 1,  // a resource folder given by path
};

struct IResProvider : public IObjRef {
    // RES_PE: wParam is the module handle; RES_FILE: wParam is the folder
    // (const wchar_t*). A null value means the program's default res folder.
    virtual BOOL Init(WPARAM wParam, LPARAM lParam) = 0;
    virtual BOOL HasResource(const wchar_t* pszType, const wchar_t* pszResName) = 0;
    // The raw bytes; false when the resource is missing or unreadable.
    virtual BOOL GetRawBuffer(const wchar_t* pszType, const wchar_t* pszResName, std::string* out) = 0;
};

// Creates a provider of the given kind with one reference for the caller.
BOOL CreateResProvider(BUILTIN_RESTYPE resType, IObjRef** pObj);

}  // namespace SOUI
