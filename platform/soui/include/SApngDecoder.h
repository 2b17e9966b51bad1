// PNG and animated PNG (APNG) decoding. Our own code splits the file into
// chunks (CRCs checked, every length bounded by the buffer), checks the
// animation's structure, and hands each frame to libpng as a PNG stream of its
// own; frames come out as RGBA8 (16-bit samples keep their high byte, Adam7
// is de-interlaced, no gamma change) and are composited onto the canvas by the
// frame's dispose and blend operations.
//
// Frames are decoded in order and on demand: the decoder keeps the canvas and
// the region that a "previous" disposal must put back, never all frames. A
// step back starts again from frame 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SOUI {

class SApngDecoder {
public:
    enum { kMaxSide = 4096 };
    enum DisposeOp { DISPOSE_NONE = 0, DISPOSE_BACKGROUND = 1, DISPOSE_PREVIOUS = 2 };
    enum BlendOp { BLEND_SOURCE = 0, BLEND_OVER = 1 };

    struct Frame {
        uint32_t x = 0, y = 0, width = 0, height = 0;
        uint16_t delayNum = 0, delayDen = 100;  // a den of 0 is stored as 100
        uint8_t dispose = DISPOSE_NONE, blend = BLEND_SOURCE;
        // The frame's compressed data: spans of the file (IDAT data, or fdAT
        // data after the sequence number).
        std::vector<std::pair<size_t, size_t>> data;
    };

    SApngDecoder();
    ~SApngDecoder();
    SApngDecoder(const SApngDecoder&) = delete;
    SApngDecoder& operator=(const SApngDecoder&) = delete;

    // Takes the file's bytes, checks its structure and decodes frame 0. A
    // broken animation whose default image is good loads as that still
    // picture (the reason is in GetWarning). False with GetError on failure.
    bool Load(std::vector<uint8_t> bytes);
    bool LoadFile(const std::wstring& path);

    const std::string& GetError() const { return m_error; }
    const std::string& GetWarning() const { return m_warning; }
    bool IsLoaded() const { return !m_frames.empty(); }
    int GetWidth() const { return static_cast<int>(m_width); }
    int GetHeight() const { return static_cast<int>(m_height); }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    // acTL's play count (0: without end); 0 for a still picture.
    int GetPlayCount() const { return static_cast<int>(m_numPlays); }
    const Frame& GetFrameInfo(int index) const { return m_frames[static_cast<size_t>(index)]; }
    // Delay of a frame in milliseconds, rounded.
    int GetDelayMs(int index) const;

    // The canvas (RGBA8, width*height*4, rows top-down) showing frame
    // `index`; null for an index out of range. A frame that fails to decode
    // keeps the picture before it (logged once).
    const uint8_t* GetFrame(int index);

    // Tests: the frames that failed so far.
    int GetFailedFrameCountForTesting() const { return m_failedFrames; }

private:
    struct ParseState;
    bool _Parse(std::string* animationError);
    bool _ReadHeader(const uint8_t* data, uint32_t len);
    bool _OnChunk(ParseState& state, const uint8_t* type, const uint8_t* data, size_t dataPos, uint32_t len);
    void _OnFrameControl(ParseState& state, const uint8_t* data, uint32_t len);
    void _OnFrameData(ParseState& state, const uint8_t* data, size_t dataPos, uint32_t len);
    bool _Finish(ParseState& state);
    bool _DecodeInto(const Frame& f, std::vector<uint8_t>& rgba, std::string* err);
    void _ResetCanvas();
    void _Dispose();
    void _Render(const Frame& f, const std::vector<uint8_t>& rgba);

    std::vector<uint8_t> m_bytes;
    std::string m_error;
    std::string m_warning;

    uint32_t m_width = 0, m_height = 0;
    uint8_t m_bitDepth = 0, m_colorType = 0, m_interlace = 0;
    std::vector<std::pair<size_t, size_t>> m_shared;  // PLTE and tRNS chunks, whole
    uint32_t m_numPlays = 0;
    std::vector<Frame> m_frames;

    std::vector<uint8_t> m_canvas;
    std::vector<uint8_t> m_saved;     // the region that DISPOSE_PREVIOUS puts back
    std::vector<uint8_t> m_frameBuf;  // one decoded frame
    std::vector<uint8_t*> m_rows;     // libpng's row pointers into m_frameBuf
    int m_shown = -1;                 // frame that m_canvas shows
    int m_pendingDispose = -1;        // frame whose disposal is due before the next
    int m_failedFrames = 0;
};

}  // namespace SOUI
