// Encodes one I420 camera frame as a baseline 4:2:0 JPEG file.
#pragma once

#include <cstdint>

// `frame` holds width x height luma bytes, then the U and the V plane of
// (width / 2) x (height / 2) bytes each (integer halves, rows packed). For an
// odd width or height the last chroma column or row stands in for the one
// the planes lack; a frame narrower or lower than 2 pixels has no chroma and
// is encoded grey-neutral. Returns false (after a message on stderr) when the
// file cannot be created or the encoder fails; a partly written file is
// removed, so no truncated picture is left behind at `path`.
bool WriteI420Jpeg(const wchar_t* path, const uint8_t* frame, int quality, int width, int height);
