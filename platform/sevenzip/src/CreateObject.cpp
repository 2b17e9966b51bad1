// The engine's entry point: a handler by class id, and the interface ids
// that its objects and callbacks answer to.
#include "SevenZipEngine.h"

#include <new>

#include "CArchiveHandler.h"

// Interface ids of this engine build (they only have to be unique within
// the process).
const IID IID_ISequentialInStream = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x03, 0x00, 0x01}};
// These ids differ only in the sixth and eighth bytes of the last array, so a new interface needs
// a pair not yet used here: 0x05, 0x10 and 0x06, 0x10 are told apart by the sixth byte alone.
const IID IID_ISequentialOutStream = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x03, 0x00, 0x02}};
const IID IID_IInStream = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x03, 0x00, 0x03}};
const IID IID_IOutStream = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x03, 0x00, 0x04}};
const IID IID_IStreamGetSize = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x03, 0x00, 0x06}};
const IID IID_IProgress = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x00, 0x00, 0x05}};
const IID IID_ICompressProgressInfo = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x04, 0x00, 0x04}};
const IID IID_ICryptoGetTextPassword = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x05, 0x00, 0x10}};
const IID IID_IArchiveOpenCallback = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x06, 0x00, 0x10}};
const IID IID_IArchiveExtractCallback = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x06, 0x00, 0x20}};
const IID IID_IInArchive = {0x4B455301, 0x7A00, 0x4E01, {0x9A, 0x10, 0, 0, 0, 0x06, 0x00, 0x60}};

// {23170F69-40C1-278A-1000-0001100x0000}: the handlers' class ids.
const GUID CLSID_CFormat7z = {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00}};
// Only the sixth byte of the last array, the x in the pattern above, tells one class id from
// another: 0x07 is 7z, 0x01 is zip.
const GUID CLSID_CFormatZip = {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x01, 0x00, 0x00}};
const GUID CLSID_CFormatCab = {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x08, 0x00, 0x00}};
const GUID CLSID_CFormatLzma = {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x0A, 0x00, 0x00}};
const GUID CLSID_CFormatLzma86 = {
    0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x0B, 0x00, 0x00}};

// On success the caller owns one reference and gives it up with Release. The class id is checked
// before the interface id, so a call with both unknown gets CLASS_E_CLASSNOTAVAILABLE.
HRESULT CreateObject(const GUID* classId, const GUID* interfaceId, void** object) {
    if (classId == nullptr || interfaceId == nullptr || object == nullptr) {
        // Here *object is left untouched, since object itself may be null; every later failure
        // returns with it set to null.
        return E_POINTER;
    }
    *object = nullptr;
    // Has no initial value: each branch below must set it or return.
    KesSevenZip::Format format;
    if (IsEqualGUID(*classId, CLSID_CFormat7z)) {
        format = KesSevenZip::Format::SevenZip;
    } else if (IsEqualGUID(*classId, CLSID_CFormatZip)) {
        format = KesSevenZip::Format::Zip;
    } else if (IsEqualGUID(*classId, CLSID_CFormatCab)) {
        format = KesSevenZip::Format::Cab;
    } else if (IsEqualGUID(*classId, CLSID_CFormatLzma)) {
        format = KesSevenZip::Format::Lzma;
    } else if (IsEqualGUID(*classId, CLSID_CFormatLzma86)) {
        format = KesSevenZip::Format::Lzma86;
    } else {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    // Both ids get the same pointer, as IInArchive carries the IUnknown methods itself.
    if (!IsEqualIID(*interfaceId, IID_IInArchive) && !IsEqualIID(*interfaceId, IID_IUnknown)) {
        return E_NOINTERFACE;
    }
    // The handler starts with its reference count at 1, which is the caller's reference, so an
    // AddRef here would leak it. The nothrow form gives null when memory runs out, which the check
    // below turns into an HRESULT.
    auto* handler = new (std::nothrow) KesSevenZip::CArchiveHandler(format);
    if (handler == nullptr) {
        return E_OUTOFMEMORY;
    }
    *object = static_cast<IInArchive*>(handler);
    return S_OK;
}
