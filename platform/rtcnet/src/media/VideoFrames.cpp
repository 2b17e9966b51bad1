/*
 * Draws test pictures, packs them with a header into JPEG frames, and unpacks and checks such
 * frames again. The source id and kind travel twice: in the header and as black and white blocks
 * in the picture itself, so a receiver can tell what the pixels really show. The writers and
 * readers of both forms must agree on byte order, bit order and block size.
 */
#include "VideoFrames.h"

#include <cairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <ctime>

#include <cstring>
#include <memory>
#include <mutex>

namespace KesRtcNet {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'F', '1'};
// 4 magic, 4 source id, 1 kind, 3 zero bytes, 2 width, 2 height, 4 sequence and 4 JPEG size.
constexpr size_t kHeaderSize = 24;
// 32 bits of source id followed by 8 bits of kind.
constexpr int kCodeBits = 40;
// Also keeps both sides within the 16-bit fields of the header.
constexpr int kMaxSide = 8192;

// High byte first, as Get reads it: 0x1234 is written as 0x12, 0x34.
void Put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value >> 16));
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
}

// Does not check the length; the caller must know that at + bytes lies within `in`. The cast to
// uint8_t keeps bytes above 0x7F from being sign-extended into the value.
uint32_t Get(const std::string& in, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | static_cast<uint8_t>(in[at + i]);
    }
    return value;
}

// DecodeFrame reads these fields at fixed offsets: id 4, kind 8, width 12, height 14, sequence 16,
// JPEG size 20. A change of order or size must be made in both.
std::string Header(uint32_t sourceId, uint8_t kind, int width, int height, uint32_t sequence,
                   size_t jpegSize) {
    std::string out(kMagic, 4);
    Put32(out, sourceId);
    out += static_cast<char>(kind);
    out.append(3, '\0');
    Put16(out, static_cast<uint16_t>(width));
    Put16(out, static_cast<uint16_t>(height));
    Put32(out, sequence);
    Put32(out, static_cast<uint32_t>(jpegSize));
    return out;
}

// Clips to the picture, so callers may pass rectangles that reach over its edges: x0 = -5 with w =
// 10 fills columns 0 to 4.
void Fill(Picture& picture, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = std::max(0, y0); y < std::min(picture.height, y0 + h); ++y) {
        for (int x = std::max(0, x0); x < std::min(picture.width, x0 + w); ++x) {
            uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
        }
    }
}

// Writes lines of text (white on a dark band, so they read on any
// background) at the left of the picture, from `top` down.
void DrawLabel(Picture& picture, const std::vector<std::string>& lines, int top) {
    // Copies the picture into a Cairo surface, writes the text there and copies it back. If the
    // surface cannot be made, the picture stays as it was, without a label.
    const int width = picture.width, height = picture.height;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo chooses the row length in bytes, so rows are addressed by the stride and not by width
    // * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        const uint8_t* from = &picture.rgb[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x, from += 3) {
            // An RGB24 pixel is one native 32-bit word with red in bits 16 to 23, hence the shifts
            // instead of a byte copy.
            row[x] = (uint32_t(from[0]) << 16) | (uint32_t(from[1]) << 8) | from[2];
        }
    }
    // Cairo has to be told that the pixels were written behind its back; the flush before reading
    // them again below is the counterpart.
    cairo_surface_mark_dirty(surface);
    // One sender at a time writes text: the font is shared by all of them.
    static std::mutex s_textLock;
    std::lock_guard<std::mutex> textGuard(s_textLock);
    cairo_t* cr = cairo_create(surface);
    // A tenth of the height, at least 6: a 360-row picture gets 36-pixel text, with bands 43.2
    // high and 46.8 apart.
    const double size = std::max(6.0, height / 10.0);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    double y = top;
    for (const std::string& line : lines) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, line.c_str(), &extents);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_rectangle(cr, width / 20.0 - 2, y, extents.x_advance + 4, size * 1.2);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, width / 20.0, y + size);
        cairo_show_text(cr, line.c_str());
        y += size * 1.3;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    for (int y0 = 0; y0 < height; ++y0) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y0) * stride);
        uint8_t* to = &picture.rgb[static_cast<size_t>(y0) * width * 3];
        for (int x = 0; x < width; ++x, to += 3) {
            to[0] = uint8_t(row[x] >> 16);
            to[1] = uint8_t(row[x] >> 8);
            to[2] = uint8_t(row[x]);
        }
    }
    cairo_surface_destroy(surface);
}

std::string TimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof(text), "%H:%M:%S", &local);
    return text;
}

// 640 columns give blocks of 16. Columns left over by the division stay outside the code, at the
// right edge.
int BlockWidth(int width) {
    return std::max(1, width / kCodeBits);
}

// As high as wide but at least 8 rows, and at most a quarter of the picture. 640x360 gives 16;
// 160x90 has blocks 4 wide and gives 8; 160x20 is held to 5.
int BlockHeight(int width, int height) {
    return std::max(1, std::min(std::max(BlockWidth(width), 8), height / 4));
}

}  // namespace

// Draws the code a second time as a strip over the full width, between a red block at each end
// that marks where it starts and stops.
void DrawScreenCode(Picture& picture, uint32_t sourceId, uint8_t kind) {
    const uint64_t bits = (static_cast<uint64_t>(sourceId) << 8) | kind;
    const int top = picture.height * kScreenCodeTopPercent / 100;
    const int rowHeight = std::max(2, picture.height / 24);
    // Block i of kScreenCodeBlocks spans [i * width / n, (i + 1) * width / n).
    auto block = [&](int i) { return i * picture.width / kScreenCodeBlocks; };
    for (int i = 0; i < kScreenCodeBlocks; ++i) {
        const int x0 = block(i), x1 = block(i + 1);
        if (i == 0 || i == kScreenCodeBlocks - 1) {
            Fill(picture, x0, top, x1 - x0, rowHeight, 230, 20, 20);
            continue;
        }
        // Block 0 is the red mark, so block 1 carries the top bit, 39, and block 40 would carry
        // bit 0.
        const bool one = (bits >> (kCodeBits - i)) & 1;
        const uint8_t level = one ? 235 : 16;
        Fill(picture, x0, top, x1 - x0, rowHeight, level, level, level);
    }
}

const char* VideoKindName(int kind) {
    switch (kind) {
        case VIDEO_KIND_CAMERA:
            return "camera";
        case VIDEO_KIND_SCREEN:
            return "screen";
        case VIDEO_KIND_FILE:
            return "file";
        default:
            return "unknown";
    }
}

// Writes the code along the top edge, highest bit at the left. With source id 1, bit 8 is set,
// which makes block 31 white.
void DrawBlockCode(Picture& picture, uint32_t sourceId, uint8_t kind) {
    uint64_t bits = (static_cast<uint64_t>(sourceId) << 8) | kind;
    int bw = BlockWidth(picture.width);
    int bh = BlockHeight(picture.width, picture.height);
    for (int i = 0; i < kCodeBits; ++i) {
        bool one = (bits >> (kCodeBits - 1 - i)) & 1;
        // Both levels lie well beyond the limits of 64 and 192 in ReadBlockCode, which leaves room
        // for the changes JPEG makes.
        uint8_t level = one ? 235 : 16;
        Fill(picture, i * bw, 0, bw, bh, level, level, level);
    }
}

// Samples the middle pixel of each block, using the same block size as DrawBlockCode. The outputs
// are also written when the kind is out of range, so they count only if the result is true.
bool ReadBlockCode(const Picture& picture, uint32_t& sourceId, uint8_t& kind) {
    // Below 40 columns the blocks would not fit, and the buffer must match the stated size because
    // the pixels are indexed directly.
    if (picture.width < kCodeBits || picture.height < 4 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
        return false;
    }
    int bw = BlockWidth(picture.width);
    int bh = BlockHeight(picture.width, picture.height);
    uint64_t bits = 0;
    for (int i = 0; i < kCodeBits; ++i) {
        // At 640 columns the blocks are 16 wide, so the samples lie at x = 8, 24, 40 and so on.
        int x = i * bw + bw / 2;
        int y = bh / 2;
        const uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
        int luma = (pixel[0] + pixel[1] + pixel[2]) / 3;
        if (luma > 64 && luma < 192) {
            return false;  // neither black nor white: no code here
        }
        bits = (bits << 1) | (luma >= 128 ? 1 : 0);
    }
    sourceId = static_cast<uint32_t>(bits >> 8);
    kind = static_cast<uint8_t>(bits & 0xFF);
    return kind <= VIDEO_KIND_FILE;
}

Picture DrawCameraPicture(int width, int height, uint32_t sourceId, uint32_t frameIndex,
                          const std::string& person) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<uint8_t>(40 + (x * 80) / std::max(1, width));
            pixel[1] = static_cast<uint8_t>(60 + (y * 80) / std::max(1, height));
            pixel[2] = 120;
        }
    }
    // A bar that moves with the frames.
    int bar = static_cast<int>(frameIndex * 4 % static_cast<uint32_t>(std::max(1, width)));
    Fill(picture, bar, height / 3, std::max(2, width / 40), height / 2, 250, 200, 40);
    std::vector<std::string> lines;
    if (!person.empty()) {
        lines.push_back(person);
    }
    lines.push_back("id " + std::to_string(sourceId) + "  " + TimeOfDay());
    // Below the top fifth, where a video tile puts its buttons and its
    // microphone level, and clear of the tile's name at its middle.
    DrawLabel(picture, lines, std::max(BlockHeight(width, height) + height / 30, height / 5));
    // The codes are drawn last, so that neither the bar nor the label can cover them.
    DrawBlockCode(picture, sourceId, VIDEO_KIND_CAMERA);
    DrawScreenCode(picture, sourceId, VIDEO_KIND_CAMERA);
    return picture;
}

// Shows the area at left, top of size width x height from an imagined desktop, scaled to the
// target size. The colours depend on the desktop position, so another area gives another picture.
Picture DrawScreenPicture(int targetWidth, int targetHeight, int left, int top, int width, int height,
                          uint32_t sourceId) {
    Picture picture;
    picture.width = targetWidth;
    picture.height = targetHeight;
    picture.rgb.assign(static_cast<size_t>(targetWidth) * targetHeight * 3, 0);
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            // The desktop: a checkerboard of 64-pixel tiles over a gradient.
            int dx = left + static_cast<int>(static_cast<int64_t>(x) * width / targetWidth);
            // With top 50 and 1080 rows scaled to 270, row 100 shows desktop row 50 + 400 = 450.
            // The 64-bit product cannot overflow.
            int dy = top + static_cast<int>(static_cast<int64_t>(y) * height / targetHeight);
            // Shifting by 6 divides by 64: the point 130, 70 lies in tile 2, 1, whose sum is odd,
            // so it is a light one.
            bool tile = ((dx >> 6) + (dy >> 6)) & 1;
            uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * targetWidth + x) * 3];
            pixel[0] = static_cast<uint8_t>(tile ? 200 : 90);
            pixel[1] = static_cast<uint8_t>((dx / 8) & 0xFF);
            pixel[2] = static_cast<uint8_t>((dy / 8) & 0xFF);
        }
    }
    DrawBlockCode(picture, sourceId, VIDEO_KIND_SCREEN);
    return picture;
}

namespace {

// One compressor and one decompressor per thread, kept for the thread's
// life: making one costs more than coding a small frame.
class CThreadCodec {
public:
    static tjhandle Encoder() {
        // If the library cannot make the handle, the thread keeps a null one, so users must check
        // it.
        thread_local CThreadCodec codec(tjInitCompress());
        return codec.m_handle;
    }
    static tjhandle Decoder() {
        thread_local CThreadCodec codec(tjInitDecompress());
        return codec.m_handle;
    }
    ~CThreadCodec() {
        if (m_handle != nullptr) {
            tjDestroy(m_handle);
        }
    }
    // A copy would destroy the same handle twice.
    CThreadCodec(const CThreadCodec&) = delete;
    CThreadCodec& operator=(const CThreadCodec&) = delete;

private:
    explicit CThreadCodec(tjhandle handle) : m_handle(handle) {}
    tjhandle m_handle;
};

}  // namespace

// Returns an empty string on failure, which CVideoSender takes as nothing to send. The rgb buffer
// must hold width * height * 3 bytes without padding, as the pitch of 0 tells the library.
std::string EncodeFrame(const Picture& picture, uint32_t sourceId, uint8_t kind, uint32_t sequence) {
    if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxSide || picture.height > kMaxSide) {
        return std::string();
    }
    tjhandle encoder = CThreadCodec::Encoder();
    if (encoder == nullptr) {
        return std::string();
    }
    // Starting from null lets the library allocate the buffer, which is why tjFree has to follow
    // whether or not the call succeeded.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(encoder, picture.rgb.data(), picture.width, 0, picture.height, TJPF_RGB, &jpeg,
                         &size, TJSAMP_420, 80, TJFLAG_FASTDCT);
    std::string out;
    if (rc == 0) {
        out = Header(sourceId, kind, picture.width, picture.height, sequence, size);
        out.append(reinterpret_cast<const char*>(jpeg), size);
    }
    tjFree(jpeg);
    return out;
}

// Reads only the JPEG's own header, to learn its size, and puts the frame header in front of the
// unchanged data. Damage further on shows up only in DecodeFrame.
std::string WrapJpeg(const std::string& jpeg, uint32_t sourceId, uint8_t kind, uint32_t sequence) {
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    int rc = decoder != nullptr
                 ? tjDecompressHeader3(decoder, reinterpret_cast<const unsigned char*>(jpeg.data()),
                                       static_cast<unsigned long>(jpeg.size()), &width, &height, &subsamp,
                                       &colorspace)
                 : -1;
    if (decoder != nullptr) {
        tjDestroy(decoder);
    }
    if (rc != 0 || width > kMaxSide || height > kMaxSide) {
        return std::string();
    }
    return Header(sourceId, kind, width, height, sequence, jpeg.size()) + jpeg;
}

bool DecodeFrame(const std::string& payload, DecodedFrame& frame) {
    // Has to come before the reads below, since Get does not check the length.
    if (payload.size() < kHeaderSize || memcmp(payload.data(), kMagic, 4) != 0) {
        return false;
    }
    uint32_t sourceId = Get(payload, 4, 4);
    uint8_t kind = static_cast<uint8_t>(payload[8]);
    int width = static_cast<int>(Get(payload, 12, 2));
    int height = static_cast<int>(Get(payload, 14, 2));
    uint32_t sequence = Get(payload, 16, 4);
    uint32_t jpegSize = Get(payload, 20, 4);
    // The JPEG must fill the rest exactly, so cut payloads and trailing bytes are both refused.
    // The sides are limited before a buffer is allocated from them.
    if (jpegSize != payload.size() - kHeaderSize || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide || kind > VIDEO_KIND_FILE) {
        return false;
    }
    tjhandle decoder = CThreadCodec::Decoder();
    if (decoder == nullptr) {
        return false;
    }
    const unsigned char* jpeg = reinterpret_cast<const unsigned char*>(payload.data()) + kHeaderSize;
    int jpegWidth = 0, jpegHeight = 0, subsamp = 0, colorspace = 0;
    // The output buffer is sized from the frame header, so the JPEG must agree with it or the
    // decoder would write a picture of another size.
    if (tjDecompressHeader3(decoder, jpeg, jpegSize, &jpegWidth, &jpegHeight, &subsamp, &colorspace) != 0 ||
        jpegWidth != width || jpegHeight != height) {
        return false;
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    // A cut JPEG decodes with a warning and grey rows: refused as well.
    if (tjDecompress2(decoder, jpeg, jpegSize, picture.rgb.data(), width, 0, height, TJPF_RGB,
                      TJFLAG_FASTDCT | TJFLAG_STOPONWARNING) != 0) {
        return false;
    }
    // `frame` is written only from here on, so a refused payload leaves it as it was.
    frame.picture = std::move(picture);
    frame.headerSourceId = sourceId;
    frame.headerKind = kind;
    frame.sequence = sequence;
    uint32_t codeId = 0;
    uint8_t codeKind = 0;
    // A file's picture may hold anything, so it is not searched for a code.
    frame.codeValid = kind != VIDEO_KIND_FILE && ReadBlockCode(frame.picture, codeId, codeKind);
    // Without a valid code the id becomes 0 and the kind falls back to the header's. The header
    // values are kept apart above, so the two sources can be compared.
    frame.sourceId = frame.codeValid ? codeId : 0;
    frame.kind = frame.codeValid ? codeKind : kind;
    return true;
}

}  // namespace KesRtcNet
