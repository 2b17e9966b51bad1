#include "CompressionFormat.h"

#include "SevenZipEngine.h"

namespace SevenZip {

const GUID* GetCompressionFormatClassId(int format) {
    switch (format) {
        case CompressionFormat::Zip:
            return &CLSID_CFormatZip;
        case CompressionFormat::Cab:
            return &CLSID_CFormatCab;
        case CompressionFormat::Lzma:
            return &CLSID_CFormatLzma;
        case CompressionFormat::Lzma86:
            return &CLSID_CFormatLzma86;
        default:
            return &CLSID_CFormat7z;
    }
}

const wchar_t* GetCompressionFormatExtension(int format) {
    switch (format) {
        case CompressionFormat::Zip:
            return L".zip";
        case CompressionFormat::Cab:
            return L".cab";
        case CompressionFormat::Lzma:
            return L".lzma";
        case CompressionFormat::Lzma86:
            return L".lzma86";
        default:
            return L".7z";
    }
}

}  // namespace SevenZip
