// Base types of the 7-Zip engine's interfaces as the archive code meets
// them: its integer names, property ids, and the ask modes and results of
// one extracted item.
#pragma once

#include <windows.h>

#include <cstdint>

typedef uint32_t UInt32;
typedef int32_t Int32;
typedef uint64_t UInt64;
typedef int64_t Int64;
typedef UInt32 PROPID;

// Item properties read with IInArchive::GetProperty.
enum {
    kpidNoProperty = 0,
    kpidMainSubfile = 1,
    kpidHandlerItemIndex = 2,
    kpidPath = 3,  // VT_BSTR, or VT_EMPTY when the item has no name
    kpidName = 4,
    kpidExtension = 5,
    kpidIsDir = 6,     // VT_BOOL
    kpidSize = 7,      // VT_UI8, or VT_EMPTY when unknown
    kpidPackSize = 8,  // VT_UI8
    kpidAttrib = 9,    // VT_UI4: Windows file attributes
    kpidCTime = 10,    // VT_FILETIME, or VT_EMPTY
    kpidATime = 11,    // VT_FILETIME, or VT_EMPTY
    kpidMTime = 12,    // VT_FILETIME, or VT_EMPTY
    kpidSolid = 13,
    kpidCommented = 14,
    kpidEncrypted = 15,  // VT_BOOL
};

namespace NArchive {
namespace NExtract {
namespace NAskMode {
enum { kExtract = 0, kTest = 1, kSkip = 2 };
}
namespace NOperationResult {
enum {
    kOK = 0,
    kUnsupportedMethod = 1,
    kDataError = 2,
    kCRCError = 3,
    kUnavailable = 4,
    kUnexpectedEnd = 5,
    kDataAfterEnd = 6,
    kIsNotArc = 7,
    kHeadersError = 8,
    kWrongPassword = 9,
};
}
}  // namespace NExtract
}  // namespace NArchive

#ifndef E_ABORT
#define E_ABORT static_cast<HRESULT>(0x80004004u)
#endif
#ifndef E_NOTIMPL
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#endif
