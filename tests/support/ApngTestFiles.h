// APNG fixtures for tests: a small writer for the cases that the tools do not
// make, the tools (ffmpeg, apngasm) for the rest, and ffmpeg's decoder as the
// oracle of the pictures.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ApngTestFiles {

// Builds APNG files from raw pixels and compares decoded pictures with those of ffmpeg. A test
// fills a WImage with its WFrames; Write passes each picture through Scanlines and Deflate and
// frames the result with Chunk, and WriteFile stores the bytes. OracleFrames then has ffmpeg
// decode that file into RGBA frames, and CountDiffs compares two such pictures. Header fields are
// written as given, without checks against the pixel data.
struct WFrame {
    uint32_t x = 0, y = 0, w = 0, h = 0;
    uint16_t delayNum = 1, delayDen = 10;
    uint8_t dispose = 0, blend = 0;
    std::vector<uint8_t> raw;  // pixels in the file's format, rows without filter bytes
};

// Every raw buffer must hold width * height pixels of its picture in this depth and colour type,
// because Scanlines copies by position without checking the size.
struct WImage {
    uint32_t width = 0, height = 0;
    uint8_t depth = 8, colorType = 6, interlace = 0;
    // Payloads of the PLTE and tRNS chunks; an empty vector leaves the chunk out.
    std::vector<uint8_t> plte, trns;
    // A default image that is not part of the animation (empty: frame 0 is the IDAT).
    std::vector<uint8_t> defaultRaw;
    std::vector<WFrame> frames;
    // Setting it lets the announced count differ from the frames really written.
    int acTLFrames = -1;  // -1: the number of frames
    // 0 means that the animation repeats forever.
    uint32_t plays = 0;
};

inline void PutBe32(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x >> 24));
    v.push_back(uint8_t(x >> 16));
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

inline void PutBe16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

// The length field counts the data alone, while the CRC covers type and data, so these two are
// joined in body first. An empty chunk such as IEND still has a CRC over its four type bytes.
inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBe32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

inline int Channels(uint8_t colorType) {
    switch (colorType) {
        case 0:
        case 3:
            return 1;
        case 4:
            return 2;
        case 2:
            return 3;
        default:
            return 4;
    }
}

// Filter byte 0 before every row; Adam7 passes when interlaced.
inline std::vector<uint8_t> Scanlines(const WImage& im, uint32_t w, uint32_t h,
                                      const std::vector<uint8_t>& raw) {
    // Whole bytes per pixel, so the depth has to be 8 or 16: RGBA at 8 bits gives 4, RGB at 16
    // bits gives 6, but one channel at 4 bits would give 0.
    const size_t bpp = size_t(Channels(im.colorType)) * im.depth / 8;
    std::vector<uint8_t> out;
    if (!im.interlace) {
        for (uint32_t y = 0; y < h; ++y) {
            out.push_back(0);
            out.insert(out.end(), raw.begin() + y * w * bpp, raw.begin() + (y + 1) * w * bpp);
        }
        return out;
    }
    // Start offsets (sx, sy) and steps (dx, dy) of the seven Adam7 passes.
    static const int sx[7] = {0, 4, 0, 2, 0, 1, 0}, sy[7] = {0, 0, 4, 0, 2, 0, 1};
    static const int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
        // A pass without pixels must add nothing, not even filter bytes. At width 4 the second
        // pass, which starts at column 4, is skipped.
        if (uint32_t(sx[p]) >= w || uint32_t(sy[p]) >= h) {
            continue;
        }
        for (uint32_t y = sy[p]; y < h; y += dy[p]) {
            out.push_back(0);
            for (uint32_t x = sx[p]; x < w; x += dx[p]) {
                out.insert(out.end(), raw.begin() + (y * w + x) * bpp, raw.begin() + (y * w + x + 1) * bpp);
            }
        }
    }
    return out;
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
    // compress needs room for the worst case and then sets n to the size really used, to which the
    // buffer is cut.
    uLongf n = compressBound(uLong(in.size()));
    std::vector<uint8_t> out(n);
    compress(out.data(), &n, in.data(), uLong(in.size()));
    out.resize(n);
    return out;
}

inline std::vector<uint8_t> Write(const WImage& im) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, im.width);
    PutBe32(ihdr, im.height);
    ihdr.insert(ihdr.end(), {im.depth, im.colorType, 0, 0, im.interlace});
    Chunk(out, "IHDR", ihdr);
    if (!im.plte.empty()) {
        Chunk(out, "PLTE", im.plte);
    }
    if (!im.trns.empty()) {
        Chunk(out, "tRNS", im.trns);
    }
    std::vector<uint8_t> actl;
    // A negative acTLFrames selects the real frame count.
    PutBe32(actl, uint32_t(im.acTLFrames < 0 ? im.frames.size() : size_t(im.acTLFrames)));
    PutBe32(actl, im.plays);
    Chunk(out, "acTL", actl);
    // fcTL and fdAT chunks share one running number. With two frames and no separate default image
    // it goes fcTL 0, IDAT without a number, fcTL 1, fdAT 2.
    uint32_t seq = 0;
    auto fctl = [&](const WFrame& f) {
        std::vector<uint8_t> d;
        PutBe32(d, seq++);
        PutBe32(d, f.w);
        PutBe32(d, f.h);
        PutBe32(d, f.x);
        PutBe32(d, f.y);
        PutBe16(d, f.delayNum);
        PutBe16(d, f.delayDen);
        d.push_back(f.dispose);
        d.push_back(f.blend);
        Chunk(out, "fcTL", d);
    };
    size_t first = 0;
    // Without a default image, frame 0 is stored as the IDAT, so there must be at least one frame,
    // and its pixels must cover the full image size.
    if (im.defaultRaw.empty()) {
        fctl(im.frames[0]);
        Chunk(out, "IDAT", Deflate(Scanlines(im, im.width, im.height, im.frames[0].raw)));
        first = 1;
    } else {
        // No fcTL comes before this IDAT, which is what keeps the default image out of the
        // animation.
        Chunk(out, "IDAT", Deflate(Scanlines(im, im.width, im.height, im.defaultRaw)));
    }
    for (size_t i = first; i < im.frames.size(); ++i) {
        const WFrame& f = im.frames[i];
        fctl(f);
        std::vector<uint8_t> d;
        // Frame data in an fdAT chunk is the sequence number followed by the same kind of zlib
        // stream that an IDAT holds.
        PutBe32(d, seq++);
        std::vector<uint8_t> z = Deflate(Scanlines(im, f.w, f.h, f.raw));
        d.insert(d.end(), z.begin(), z.end());
        Chunk(out, "fdAT", d);
    }
    Chunk(out, "IEND", {});
    return out;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // another program opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline int Run(const std::string& cmd) {
    return std::system(cmd.c_str());
}

// ffmpeg's frames of an APNG as RGBA8 (or the high bytes of RGBA16 with
// wide), one vector per frame; empty when ffmpeg failed.
inline std::vector<std::vector<uint8_t>> OracleFrames(const std::string& apng, int w, int h,
                                                      bool wide = false) {
    const std::string raw = apng + ".raw";
    // Passthrough keeps ffmpeg from repeating or dropping frames to fit a constant rate, so each
    // decoded frame appears once.
    const std::string cmd = "ffmpeg -v error -y -f apng -i '" + apng +
                            "' -fps_mode passthrough -f rawvideo -pix_fmt " + (wide ? "rgba64le" : "rgba") +
                            " '" + raw + "'";
    std::vector<std::vector<uint8_t>> frames;
    if (Run(cmd) != 0) {
        return frames;
    }
    std::vector<uint8_t> all = ReadFile(raw);
    const size_t px = size_t(w) * h * 4;
    const size_t frameBytes = px * (wide ? 2 : 1);
    // An incomplete frame at the end of the output is dropped.
    for (size_t off = 0; off + frameBytes <= all.size(); off += frameBytes) {
        std::vector<uint8_t> f(px);
        for (size_t i = 0; i < px; ++i) {
            // Wide samples are little-endian, so the high byte is the second one: 0xABCD is stored
            // as CD AB and yields AB.
            f[i] = wide ? all[off + i * 2 + 1] : all[off + i];
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

// Number of pixels that differ: alpha-0 pixels match whatever their colour,
// pixels with partial alpha may differ by 1 in any channel.
inline size_t CountDiffs(const uint8_t* a, const uint8_t* b, size_t pixels) {
    size_t bad = 0;
    for (size_t i = 0; i < pixels; ++i, a += 4, b += 4) {
        if (a[3] == 0 && b[3] == 0) {
            continue;
        }
        // The exact match applies only when both pixels are opaque. Alpha 255 against 254
        // therefore falls under the tolerance of 1 and passes if the colours are as close.
        const int tol = (a[3] == 255 && b[3] == 255) ? 0 : 1;
        for (int k = 0; k < 4; ++k) {
            if (std::abs(int(a[k]) - int(b[k])) > tol) {
                ++bad;
                // Leaves after the first bad channel, so a pixel counts once however many channels
                // differ.
                break;
            }
        }
    }
    return bad;
}

}  // namespace ApngTestFiles
