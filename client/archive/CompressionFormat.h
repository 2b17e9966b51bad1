// The archive formats that the extractor knows, by the numbers the
// extractor's callers use. Any other number is treated as 7z.
#pragma once

#include <windows.h>

namespace SevenZip {

namespace CompressionFormat {
enum _Enum {
    Unknown = 0,
    SevenZip = 1,
    Zip = 2,
    Cab = 8,
    Lzma = 9,
    Lzma86 = 10,
};
}  // namespace CompressionFormat

// The engine's handler class of a format (the 7z one for a number it does
// not know).
const GUID* GetCompressionFormatClassId(int format);
// ".7z", ".zip", ".cab", ".lzma", ".lzma86"; ".7z" for any other number.
const wchar_t* GetCompressionFormatExtension(int format);

}  // namespace SevenZip
