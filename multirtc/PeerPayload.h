// Readers of the payloads that the homework client sends with WM_COPYDATA.
// Each reads only the cbData bytes it was given and never trusts a
// terminator to be there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace PeerPayload {

// UTF-16LE text up to the first NUL unit or the end of the data; an odd
// last byte is not part of any unit and is left out.
std::wstring ReadWideText(const COPYDATASTRUCT& data);
// Narrow text up to the first NUL or the end of the data.
std::string ReadNarrowText(const COPYDATASTRUCT& data);
// The `index`-th little-endian 32-bit int; false when the data is too short.
bool ReadInt32(const COPYDATASTRUCT& data, size_t index, int32_t* value);

}  // namespace PeerPayload
