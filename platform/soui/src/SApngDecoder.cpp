#include "SApngDecoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

#include "KesWideText.h"
#include "Loglane.h"
#include "SRgbaRuns.h"

namespace SOUI {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Files above this are refused before reading them whole.
const uint64_t kMaxFileBytes = 256u << 20;

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// x / 255, rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x) {
    return ((x + 128) * 257) >> 16;
}

bool IsChunk(const uint8_t* type, const char* name) {
    return memcmp(type, name, 4) == 0;
}

bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Valid pairs of colour type and bit depth of the PNG format.
bool IsValidFormat(uint8_t colorType, uint8_t depth) {
    switch (colorType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

// The PNG stream of one frame, served to libpng piece by piece so that the
// compressed data is never copied.
struct FrameStream {
    std::vector<std::pair<const uint8_t*, size_t>> pieces;
    size_t piece = 0;
    size_t offset = 0;
    char error[160] = {0};
};

void ReadStream(png_structp png, png_bytep out, size_t len) {
    auto* s = static_cast<FrameStream*>(png_get_io_ptr(png));
    while (len > 0) {
        if (s->piece >= s->pieces.size()) {
            png_error(png, "unexpected end of frame data");
        }
        const auto& p = s->pieces[s->piece];
        size_t n = std::min(len, p.second - s->offset);
        memcpy(out, p.first + s->offset, n);
        out += n;
        len -= n;
        s->offset += n;
        if (s->offset == p.second) {
            ++s->piece;
            s->offset = 0;
        }
    }
}

void OnPngError(png_structp png, png_const_charp msg) {
    auto* s = static_cast<FrameStream*>(png_get_error_ptr(png));
    snprintf(s->error, sizeof(s->error), "%s", msg ? msg : "libpng error");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Decodes the stream into rows (width*4 bytes each). Only plain locals live
// across the setjmp.
bool RunLibpng(FrameStream* stream, uint32_t width, uint32_t height, png_bytep* rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, stream, OnPngError, OnPngWarning);
    if (!png) {
        snprintf(stream->error, sizeof(stream->error), "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        snprintf(stream->error, sizeof(stream->error), "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, SApngDecoder::kMaxSide, SApngDecoder::kMaxSide);
    // The chunks were checked against their CRCs when the file was split;
    // the frame stream's own chunk headers carry none.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Those CRCs cover the compressed data too, so zlib's Adler-32 of the
    // inflated data is not computed a second time.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_read_fn(png, stream, ReadStream);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height) {
        png_error(png, "frame size differs");
    }
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16) {
        png_set_strip_16(png);  // the high byte
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (hasTrns) {
        png_set_tRNS_to_alpha(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTrns) {
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_error(png, "unexpected row size");
    }
    png_read_image(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

SApngDecoder::SApngDecoder() = default;
SApngDecoder::~SApngDecoder() = default;

bool SApngDecoder::LoadFile(const std::wstring& path) {
    m_error.clear();
    std::ifstream in(KesWin32::WideToUtf8(path), std::ios::binary);
    if (!in) {
        m_error = "cannot open the file";
        m_frames.clear();
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > kMaxFileBytes) {
        m_error = "file too large";
        m_frames.clear();
        return false;
    }
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        m_error = "cannot read the file";
        m_frames.clear();
        return false;
    }
    return Load(std::move(bytes));
}

bool SApngDecoder::Load(std::vector<uint8_t> bytes) {
    m_bytes = std::move(bytes);
    m_error.clear();
    m_warning.clear();
    m_frames.clear();
    m_shared.clear();
    m_numPlays = 0;
    m_failedFrames = 0;
    m_width = m_height = 0;

    std::string animationError;
    if (!_Parse(&animationError)) {
        m_frames.clear();
        m_bytes.clear();
        return false;
    }
    // m_frames[0] is the default image when the animation broke: keep it as a still.
    if (!animationError.empty()) {
        m_warning = "animation ignored: " + animationError;
    }
    _ResetCanvas();
    std::string err;
    Frame& f0 = m_frames[0];
    // A frame 0 that covers the canvas is decoded straight into it: on the
    // empty canvas SOURCE gives the frame itself and OVER the frame with its
    // transparent pixels cleared, and the frame buffer's memory is not
    // touched for it.
    const bool whole = f0.x == 0 && f0.y == 0 && f0.width == m_width && f0.height == m_height;
    if (!_DecodeInto(f0, whole ? m_canvas : m_frameBuf, &err)) {
        m_error = "frame 0: " + err;
        m_frames.clear();
        m_bytes.clear();
        return false;
    }
    if (f0.dispose == DISPOSE_PREVIOUS) {
        f0.dispose = DISPOSE_BACKGROUND;  // nothing before frame 0 to go back to
    }
    if (!whole) {
        _Render(f0, m_frameBuf);
    } else if (f0.blend == BLEND_OVER) {
        uint8_t* p = m_canvas.data();
        const size_t pixels = size_t(m_width) * m_height;
        for (size_t i = 0; i < pixels; ++i, p += 4) {
            if (p[3] == 0) {
                memset(p, 0, 4);
            }
        }
    }
    m_shown = 0;
    m_pendingDispose = 0;
    return true;
}

// What the walk over the chunks has seen so far.
struct SApngDecoder::ParseState {
    bool haveIhdr = false, haveActl = false, haveIend = false;
    bool idatStarted = false, idatEnded = false;
    bool fctlBeforeIdat = false;
    uint32_t numFrames = 0;
    uint32_t nextSeq = 0;
    std::vector<std::pair<size_t, size_t>> idat;
    std::vector<Frame> anim;
    std::string* animErr = nullptr;

    // A fault of the animation alone: the first one is kept.
    void AnimFail(const std::string& why) {
        if (animErr->empty()) {
            *animErr = why;
        }
    }
    // Whether a fault at the end of the file spares the default image.
    bool DefaultImageIsWhole() const { return idatEnded && haveActl; }
};

// Splits the chunks and checks the structure. Fails for a file that has no
// good default image; a fault of the animation alone leaves the default image
// as the only frame and its reason in animationError.
bool SApngDecoder::_Parse(std::string* animationError) {
    const uint8_t* b = m_bytes.data();
    const size_t size = m_bytes.size();
    if (size < 8 || memcmp(b, kSignature, 8) != 0) {
        m_error = "not a PNG file";
        return false;
    }
    ParseState state;
    state.animErr = animationError;

    size_t pos = 8;
    while (!state.haveIend) {
        if (size - pos < 12) {
            if (state.DefaultImageIsWhole()) {
                state.AnimFail("truncated file");
                break;
            }
            m_error = "truncated file";
            return false;
        }
        const uint32_t len = Be32(b + pos);
        const uint8_t* type = b + pos + 4;
        if (len > 0x7fffffffu || size - pos - 12 < len) {
            if (state.DefaultImageIsWhole()) {
                state.AnimFail("truncated file");
                break;
            }
            m_error = "truncated file or bad chunk length";
            return false;
        }
        if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3])) {
            m_error = "bad chunk type";
            return false;
        }
        const uint8_t* data = type + 4;
        const size_t dataPos = pos + 8;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, type, static_cast<uInt>(len) + 4));
        const bool isAnimChunk = IsChunk(type, "acTL") || IsChunk(type, "fcTL") || IsChunk(type, "fdAT");
        pos += 12 + size_t(len);
        if (crc != Be32(data + len)) {
            char tname[5] = {char(type[0]), char(type[1]), char(type[2]), char(type[3]), 0};
            if (isAnimChunk || state.DefaultImageIsWhole()) {
                state.AnimFail(std::string("bad CRC in ") + tname);
                if (isAnimChunk) {
                    continue;
                }
                break;
            }
            m_error = std::string("bad CRC in ") + tname;
            return false;
        }
        if (!state.haveIhdr) {
            if (!_ReadHeader(data, len)) {
                return false;
            }
            state.haveIhdr = true;
            continue;
        }
        if (!_OnChunk(state, type, data, dataPos, len)) {
            return false;
        }
    }
    return _Finish(state);
}

// The IHDR chunk, which must come first.
bool SApngDecoder::_ReadHeader(const uint8_t* data, uint32_t len) {
    if (len != 13 || !IsChunk(data - 4, "IHDR")) {
        m_error = "IHDR missing";
        return false;
    }
    m_width = Be32(data);
    m_height = Be32(data + 4);
    m_bitDepth = data[8];
    m_colorType = data[9];
    m_interlace = data[12];
    if (m_width < 1 || m_height < 1 || m_width > kMaxSide || m_height > kMaxSide) {
        m_error = "image side 0 or above 4096";
        return false;
    }
    if (!IsValidFormat(m_colorType, m_bitDepth) || data[10] != 0 || data[11] != 0 || m_interlace > 1) {
        m_error = "unsupported IHDR";
        return false;
    }
    return true;
}

// One chunk after IHDR whose CRC is good; false (m_error set) when the file
// has no good default image.
bool SApngDecoder::_OnChunk(ParseState& state, const uint8_t* type, const uint8_t* data, size_t dataPos,
                            uint32_t len) {
    if (state.idatStarted && !IsChunk(type, "IDAT")) {
        state.idatEnded = true;
    }
    if (IsChunk(type, "IHDR")) {
        m_error = "second IHDR";
        return false;
    } else if (IsChunk(type, "PLTE") || IsChunk(type, "tRNS")) {
        if (state.idatStarted) {
            m_error = "PLTE or tRNS after the image data";
            return false;
        }
        m_shared.emplace_back(dataPos - 8, size_t(len) + 12);
    } else if (IsChunk(type, "IDAT")) {
        if (state.idatEnded) {
            m_error = "image data not contiguous";
            return false;
        }
        if (m_colorType == 3 && m_shared.empty()) {
            m_error = "palette missing";
            return false;
        }
        state.idatStarted = true;
        state.idat.emplace_back(dataPos, len);
    } else if (IsChunk(type, "acTL")) {
        if (state.haveActl || state.idatStarted || len != 8) {
            state.AnimFail("misplaced or malformed acTL");
            return true;
        }
        state.haveActl = true;
        state.numFrames = Be32(data);
        m_numPlays = Be32(data + 4);
        if (state.numFrames == 0 || state.numFrames > 0x7fffffffu) {
            state.AnimFail("bad frame count in acTL");
        }
    } else if (IsChunk(type, "fcTL")) {
        _OnFrameControl(state, data, len);
    } else if (IsChunk(type, "fdAT")) {
        _OnFrameData(state, data, dataPos, len);
    } else if (IsChunk(type, "IEND")) {
        state.haveIend = true;
    } else if (!(type[0] & 0x20)) {
        m_error = "unknown critical chunk";
        return false;
    }
    // Ancillary chunks (gamma, text, ...) are not needed: no colour change.
    return true;
}

void SApngDecoder::_OnFrameControl(ParseState& state, const uint8_t* data, uint32_t len) {
    if (!state.haveActl) {
        return;  // ignored without acTL, as a plain PNG reader would
    }
    if (len != 26) {
        state.AnimFail("malformed fcTL");
        return;
    }
    if (Be32(data) != state.nextSeq) {
        state.AnimFail("sequence out of order");
        return;
    }
    ++state.nextSeq;
    std::vector<Frame>& anim = state.anim;
    const bool idatFrame = state.fctlBeforeIdat && anim.size() == 1;  // its data is the IDAT
    if (!anim.empty() && anim.back().data.empty() && !idatFrame) {
        state.AnimFail("frame without data");
        return;
    }
    Frame f;
    f.width = Be32(data + 4);
    f.height = Be32(data + 8);
    f.x = Be32(data + 12);
    f.y = Be32(data + 16);
    f.delayNum = Be16(data + 20);
    f.delayDen = Be16(data + 22);
    if (f.delayDen == 0) {
        f.delayDen = 100;
    }
    f.dispose = data[24];
    f.blend = data[25];
    if (f.width == 0 || f.height == 0 || uint64_t(f.x) + f.width > m_width ||
        uint64_t(f.y) + f.height > m_height) {
        state.AnimFail("fcTL outside the canvas");
        return;
    }
    if (f.dispose > DISPOSE_PREVIOUS || f.blend > BLEND_OVER) {
        state.AnimFail("unknown dispose or blend op");
        return;
    }
    if (!state.idatStarted) {
        if (!anim.empty() || f.x != 0 || f.y != 0 || f.width != m_width || f.height != m_height) {
            state.AnimFail("bad fcTL of the default image");
            return;
        }
        state.fctlBeforeIdat = true;
    }
    anim.push_back(std::move(f));
}

void SApngDecoder::_OnFrameData(ParseState& state, const uint8_t* data, size_t dataPos, uint32_t len) {
    if (!state.haveActl) {
        return;
    }
    if (len < 4) {
        state.AnimFail("malformed fdAT");
        return;
    }
    if (Be32(data) != state.nextSeq) {
        state.AnimFail("sequence out of order");
        return;
    }
    ++state.nextSeq;
    if (state.anim.empty() || !state.idatStarted || (state.fctlBeforeIdat && state.anim.size() == 1)) {
        state.AnimFail("fdAT without its fcTL");
        return;
    }
    if (len > 4) {
        state.anim.back().data.emplace_back(dataPos + 4, size_t(len) - 4);
    }
}

// After IEND (or a fault that spares the default image): the animation's
// frames when it is whole, else the default image alone.
bool SApngDecoder::_Finish(ParseState& state) {
    if (state.idat.empty()) {
        m_error = "no image data";
        return false;
    }
    Frame still;
    still.width = m_width;
    still.height = m_height;
    still.data = state.idat;

    std::vector<Frame>& anim = state.anim;
    if (state.haveActl && state.animErr->empty()) {
        if (state.fctlBeforeIdat) {
            anim[0].data = state.idat;
        }
        if (anim.empty()) {
            state.AnimFail("no frames");
        } else if (anim.back().data.empty()) {
            state.AnimFail("frame without data");
        } else if (anim.size() != state.numFrames) {
            state.AnimFail("acTL's frame count is not the frames found");
        }
    }
    if (state.haveActl && state.animErr->empty()) {
        m_frames = std::move(anim);
    } else {
        m_numPlays = 0;
        m_frames.push_back(std::move(still));
    }
    return true;
}

int SApngDecoder::GetDelayMs(int index) const {
    if (index < 0 || index >= GetFrameCount()) {
        return -1;
    }
    const Frame& f = m_frames[size_t(index)];
    return static_cast<int>((uint64_t(f.delayNum) * 2000 + f.delayDen) / (uint64_t(f.delayDen) * 2));
}

bool SApngDecoder::_DecodeInto(const Frame& f, std::vector<uint8_t>& rgba, std::string* err) {
    // The frame as a PNG of its own: signature, IHDR with the frame's size,
    // the shared PLTE/tRNS, one IDAT of the frame's data, IEND.
    uint8_t head[8 + 25];
    memcpy(head, kSignature, 8);
    PutBe32(head + 8, 13);
    memcpy(head + 12, "IHDR", 4);
    PutBe32(head + 16, f.width);
    PutBe32(head + 20, f.height);
    head[24] = m_bitDepth;
    head[25] = m_colorType;
    head[26] = 0;
    head[27] = 0;
    head[28] = m_interlace;
    PutBe32(head + 29, 0);
    size_t total = 0;
    for (const auto& s : f.data) {
        total += s.second;
    }
    if (total > 0x7fffffffu) {
        *err = "frame data too large";
        return false;
    }
    uint8_t idatHead[8];
    PutBe32(idatHead, static_cast<uint32_t>(total));
    memcpy(idatHead + 4, "IDAT", 4);
    static const uint8_t tail[16] = {0, 0, 0, 0, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

    FrameStream stream;
    stream.pieces.emplace_back(head, sizeof(head));
    for (const auto& s : m_shared) {
        stream.pieces.emplace_back(m_bytes.data() + s.first, s.second);
    }
    stream.pieces.emplace_back(idatHead, sizeof(idatHead));
    for (const auto& s : f.data) {
        stream.pieces.emplace_back(m_bytes.data() + s.first, s.second);
    }
    stream.pieces.emplace_back(tail, sizeof(tail));  // IDAT's CRC, then IEND

    rgba.resize(size_t(f.width) * f.height * 4);
    m_rows.resize(f.height);
    for (uint32_t r = 0; r < f.height; ++r) {
        m_rows[r] = rgba.data() + size_t(r) * f.width * 4;
    }
    if (!RunLibpng(&stream, f.width, f.height, m_rows.data())) {
        *err = stream.error;
        return false;
    }
    return true;
}

void SApngDecoder::_ResetCanvas() {
    m_canvas.assign(size_t(m_width) * m_height * 4, 0);
    m_shown = -1;
    m_pendingDispose = -1;
}

void SApngDecoder::_Dispose() {
    if (m_pendingDispose < 0) {
        return;
    }
    const Frame& f = m_frames[size_t(m_pendingDispose)];
    m_pendingDispose = -1;
    const size_t rowBytes = size_t(f.width) * 4;
    for (uint32_t r = 0; r < f.height; ++r) {
        uint8_t* dst = m_canvas.data() + ((size_t(f.y) + r) * m_width + f.x) * 4;
        if (f.dispose == DISPOSE_BACKGROUND) {
            memset(dst, 0, rowBytes);
        } else if (f.dispose == DISPOSE_PREVIOUS) {
            memcpy(dst, m_saved.data() + r * rowBytes, rowBytes);
        }
    }
}

void SApngDecoder::_Render(const Frame& f, const std::vector<uint8_t>& rgba) {
    const size_t rowBytes = size_t(f.width) * 4;
    if (f.dispose == DISPOSE_PREVIOUS) {
        m_saved.resize(rowBytes * f.height);
        for (uint32_t r = 0; r < f.height; ++r) {
            memcpy(m_saved.data() + r * rowBytes, m_canvas.data() + ((size_t(f.y) + r) * m_width + f.x) * 4,
                   rowBytes);
        }
    }
    for (uint32_t r = 0; r < f.height; ++r) {
        uint8_t* dst = m_canvas.data() + ((size_t(f.y) + r) * m_width + f.x) * 4;
        const uint8_t* src = rgba.data() + r * rowBytes;
        if (f.blend == BLEND_SOURCE) {
            memcpy(dst, src, rowBytes);
            continue;
        }
        const int n = static_cast<int>(f.width);
        for (int c = 0; c < n; ++c, dst += 4, src += 4) {
            const uint32_t sa = src[3];
            if (sa == 255) {
                // A run of opaque pixels is copied whole.
                const int run = 1 + RunOfAlpha(src + 4, n - c - 1, 255);
                memcpy(dst, src, size_t(run) * 4);
                c += run - 1;
                dst += size_t(run - 1) * 4;
                src += size_t(run - 1) * 4;
                continue;
            }
            if (sa == 0) {
                const int run = 1 + RunOfAlpha(src + 4, n - c - 1, 0);
                c += run - 1;
                dst += size_t(run - 1) * 4;
                src += size_t(run - 1) * 4;
                continue;
            }
            const uint32_t da = dst[3];
            if (da == 0) {
                memcpy(dst, src, 4);
                continue;
            }
            // Source over destination, both with straight alpha; the
            // output alpha is rounded first, as libavcodec does, so that
            // both decoders agree to the last bit.
            const uint32_t oa = sa + Div255((255 - sa) * da);
            for (int k = 0; k < 3; ++k) {
                uint32_t v = da == 255 ? Div255(sa * src[k] + (255 - sa) * dst[k])
                                       : DivBy255Times(255 * sa * src[k] + (255 - sa) * da * dst[k], oa);
                dst[k] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
            dst[3] = static_cast<uint8_t>(oa);
        }
    }
}

const uint8_t* SApngDecoder::GetFrame(int index) {
    if (index < 0 || index >= GetFrameCount()) {
        return nullptr;
    }
    if (index < m_shown) {
        _ResetCanvas();
    }
    while (m_shown < index) {
        const int k = m_shown + 1;
        const Frame& f = m_frames[size_t(k)];
        std::string err;
        m_shown = k;
        if (!_DecodeInto(f, m_frameBuf, &err)) {
            if (m_failedFrames++ == 0) {
                Loglane::ErrorLog("SApngDecoder: frame %d cannot be decoded (%s); the last picture stays", k,
                                  err.c_str());
            }
            continue;
        }
        if (f.blend == BLEND_SOURCE && f.dispose != DISPOSE_PREVIOUS && f.x == 0 && f.y == 0 &&
            f.width == m_width && f.height == m_height) {
            // The frame replaces the whole canvas, whatever the last one's
            // disposal left: it becomes the canvas without a copy.
            m_pendingDispose = -1;
            m_canvas.swap(m_frameBuf);
        } else {
            _Dispose();
            _Render(f, m_frameBuf);
        }
        m_pendingDispose = k;
    }
    return m_canvas.data();
}

}  // namespace SOUI
