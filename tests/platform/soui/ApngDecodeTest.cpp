// The PNG/APNG decoder against ffmpeg's decoder, its delays against the fcTL
// fields, its on-demand stepping, and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>

#include "ApngTestFiles.h"
#include "KesWideText.h"
#include "SApngDecoder.h"

using namespace ApngTestFiles;
using SOUI::SApngDecoder;

namespace {

// Owns a fresh directory for one test and deletes it with its contents when the test ends, also
// after a failed ASSERT. Pass it by reference: the destructor of a copy would delete the directory
// under the original.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a string
        // literal.
        char tmpl[] = "/tmp/apngdecXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Repeatable test byte, wrapped modulo 256. Pixel, frame and channel each shift it: x=1, y=2, k=1,
// c=2 gives 37+22+53+142 = 254, and x=2 gives 291, stored as 35. A swapped channel or a shifted
// row therefore shows up as a difference.
uint8_t Pat(uint32_t x, uint32_t y, int k, int c) {
    return uint8_t(x * 37 + y * 11 + k * 53 + c * 71);
}

// Pixels of a w*h frame in colour type 6 / 4 at depth 8 or 16; alphaMode 0
// opaque, 1 partial, 2 mixed (0, partial and 255).
std::vector<uint8_t> Pixels(uint32_t w, uint32_t h, int k, int channels, int depth, int alphaMode) {
    // Rows run top to bottom with interleaved channels and no filter bytes, so the result holds w
    // * h * channels * depth / 8 bytes.
    std::vector<uint8_t> v;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                uint8_t s = Pat(x, y, k, c);
                // The last channel is alpha for both 2 (grey, alpha) and 4 (RGBA) channels. Mode 1
                // stays within 60..209, so it never meets the fully clear or fully opaque case.
                // Mode 2 goes by diagonals: with k=0, x+y = 0, 1, 2 give 0, 255 and 90 + 5x.
                if (c == channels - 1) {
                    s = alphaMode == 0   ? 255
                        : alphaMode == 1 ? uint8_t(60 + (x * 13 + y * 7 + k) % 150)
                                         : uint8_t((x + y + k) % 3 == 0 ? 0
                                                   : (x + y) % 3 == 1   ? 255
                                                                        : 90 + x * 5);
                }
                v.push_back(s);
                // PNG stores 16-bit samples high byte first. The pattern sits in the high byte,
                // and the low byte always differs from it, so reading the two in the wrong order
                // changes the picture.
                if (depth == 16) {
                    v.push_back(uint8_t(s ^ 0x5a));  // low byte: dropped by both decoders
                }
            }
        }
    }
    return v;
}

// Dispose is 0 none, 1 background, 2 previous; blend is 0 source, 1 over. The delay is the
// fraction dn/dd in seconds, 1/10 unless a test cares. The size of raw has to match w, h and the
// colour type and depth of the image the frame is put in.
WFrame Fr(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t dispose, uint8_t blend,
          std::vector<uint8_t> raw, uint16_t dn = 1, uint16_t dd = 10) {
    WFrame f;
    f.x = x;
    f.y = y;
    f.w = w;
    f.h = h;
    f.dispose = dispose;
    f.blend = blend;
    f.raw = std::move(raw);
    f.delayNum = dn;
    f.delayDen = dd;
    return f;
}

std::vector<uint8_t> Ffmpeg(const TempDir& dir, const std::string& name, const std::string& filter,
                            const std::string& extra = "") {
    const std::string path = dir / name;
    // The filter goes in double quotes because the geq expressions contain single quotes. The
    // format is forced to apng, since the .png name alone would select still images.
    Run("ffmpeg -v error -y -f lavfi -i \"" + filter + "\" " + extra + " -f apng '" + path + "'");
    return ReadFile(path);
}

// Works in two steps: ffmpeg writes numbered stills from _01 on, then apngasm joins the sequence
// that starts at the first one, with a delay of 1/10 second. The result is read back from the
// stem's own .png.
std::vector<uint8_t> Apngasm(const TempDir& dir, const std::string& name, const std::string& filter) {
    const std::string stem = dir / name;
    Run("ffmpeg -v error -y -f lavfi -i \"" + filter + "\" '" + stem + "_%02d.png'");
    Run("apngasm '" + stem + ".png' '" + stem + "_01.png' 1 10 > /dev/null");
    return ReadFile(stem + ".png");
}

struct Fixture {
    std::string name;
    std::vector<uint8_t> bytes;
    bool wide = false;  // compare with ffmpeg's 16-bit output
};

std::vector<Fixture> MakeFixtures(const TempDir& dir) {
    std::vector<Fixture> fx;
    // ffmpeg: RGB full frames; RGBA with moving sub-frames (BACKGROUND, OVER);
    // a blinking box over a translucent field (PREVIOUS, OVER).
    fx.push_back({"ffmpeg_rgb", Ffmpeg(dir, "rgb.png", "testsrc=s=64x48:r=10:d=1", "-pix_fmt rgb24")});
    // An opaque box moves 7 pixels per frame and wraps at 50, so it starts at x=49 in frame 7 and
    // x=6 in frame 8. The half-transparent strip at x 30..40 disappears from frame 10 on, which
    // forces pixels to be cleared and not just painted over.
    fx.push_back(
        {"ffmpeg_rgba_background",
         Ffmpeg(dir, "bg.png",
                "color=c=black:s=64x48:r=10:d=2,format=rgba,geq=r='X*4':g='Y*5':b='128':a='if(between(X,"
                "mod(N*7,50),mod(N*7,50)+12)*between(Y,10,30),255,if(between(X,30,40)*lt(N,10),128,0))'")});
    fx.push_back(
        {"ffmpeg_rgba_previous",
         Ffmpeg(dir, "prev.png",
                "color=c=black:s=64x48:r=10:d=2,format=rgba,geq=r='X*4':g='Y*5':b='128':a='if(mod(N,2)*"
                "between(X,20,35)*between(Y,10,30),255,if(lt(X,50),200,0))'")});
    // apngasm: a palette with tRNS; RGB with a tRNS colour key and OVER.
    fx.push_back(
        {"apngasm_palette",
         Apngasm(dir, "pal",
                 "color=c=black:s=40x30:r=10:d=0.5,format=rgba,geq=r='if(lt(X,20),255,0)':g='if(lt(Y,15),"
                 "200,40)':b='N*40':a='if(between(X,N*6,N*6+10),0,if(lt(Y,5),128,255))'")});
    // Alpha is 0 in rows 0 and 1 and 255 elsewhere. One transparent colour can express that;
    // partial alpha would need another colour type.
    fx.push_back(
        {"apngasm_colour_key",
         Apngasm(dir, "key",
                 "color=c=black:s=40x30:r=10:d=0.5,format=rgba,geq=r='X*6':g='if(eq(mod(X*7+Y*3,11),N),255,"
                 "Y*8)':b='X*Y':a='if(lt(Y,2),0,255)'")});
    // Our writer: what the tools do not make.
    {
        WImage im;
        im.width = 16;
        im.height = 12;
        im.defaultRaw = std::vector<uint8_t>(16 * 12 * 4, 200);
        // The default image is a flat 200 in every byte, unlike these patterned frames, so showing
        // it as frame 0 would fail the comparison.
        im.frames = {Fr(0, 0, 16, 12, 0, 0, Pixels(16, 12, 0, 4, 8, 2)),
                     Fr(4, 3, 8, 6, 1, 1, Pixels(8, 6, 1, 4, 8, 1)),
                     Fr(0, 0, 6, 6, 2, 0, Pixels(6, 6, 2, 4, 8, 0)),
                     Fr(2, 2, 10, 9, 0, 1, Pixels(10, 9, 3, 4, 8, 2))};
        fx.push_back({"default_image_outside", Write(im)});
    }
    {
        WImage im;
        im.width = 12;
        im.height = 10;
        // Frame 0 has no earlier canvas to restore, so PREVIOUS acts there as BACKGROUND. The
        // small frame 1 leaves most of the cleared canvas visible, and the last frame blends over
        // what frame 2's PREVIOUS restored.
        im.frames = {Fr(0, 0, 12, 10, 2, 0, Pixels(12, 10, 0, 4, 8, 0)),
                     Fr(2, 2, 4, 4, 0, 0, Pixels(4, 4, 1, 4, 8, 0)),
                     Fr(5, 1, 6, 8, 2, 1, Pixels(6, 8, 2, 4, 8, 1)),
                     Fr(0, 0, 12, 10, 0, 1, Pixels(12, 10, 3, 4, 8, 2))};
        fx.push_back({"previous_on_frame_0", Write(im)});
    }
    {
        WImage im;
        im.width = 9;
        im.height = 7;
        // Frame 1 blends partial alpha over partial alpha, which needs the full OVER formula.
        // Frame 2 then clears its 5x4 area, so frame 3, which covers that area and a border around
        // it, blends over both empty and translucent pixels.
        im.frames = {
            Fr(0, 0, 9, 7, 0, 0, Pixels(9, 7, 0, 4, 8, 1)), Fr(0, 0, 9, 7, 0, 1, Pixels(9, 7, 1, 4, 8, 1)),
            Fr(3, 2, 5, 4, 1, 1, Pixels(5, 4, 2, 4, 8, 1)), Fr(1, 1, 7, 5, 0, 1, Pixels(7, 5, 3, 4, 8, 2))};
        fx.push_back({"over_partial_alpha", Write(im)});
    }
    {
        WImage im;
        im.width = 10;
        im.height = 8;
        im.colorType = 4;
        im.frames = {Fr(0, 0, 10, 8, 0, 0, Pixels(10, 8, 0, 2, 8, 2)),
                     Fr(2, 1, 6, 5, 1, 0, Pixels(6, 5, 1, 2, 8, 1)),
                     Fr(0, 0, 10, 8, 0, 0, Pixels(10, 8, 2, 2, 8, 0))};
        fx.push_back({"grey_alpha", Write(im)});
    }
    {
        // 16 bits, Adam7, odd sizes; SOURCE only (ffmpeg 5.1 cannot blend 16 bits over).
        WImage im;
        im.width = 13;
        im.height = 11;
        im.depth = 16;
        im.interlace = 1;
        // Odd sizes give uneven Adam7 passes. In the 5x3 frame the third pass, which starts at row
        // 4, has no rows at all and must be skipped without consuming data.
        im.frames = {Fr(0, 0, 13, 11, 0, 0, Pixels(13, 11, 0, 4, 16, 1)),
                     Fr(3, 2, 9, 7, 1, 0, Pixels(9, 7, 1, 4, 16, 2)),
                     Fr(1, 1, 5, 3, 2, 0, Pixels(5, 3, 2, 4, 16, 0)),
                     Fr(0, 0, 13, 11, 0, 0, Pixels(13, 11, 3, 4, 16, 1))};
        fx.push_back({"rgba16_adam7", Write(im), true});
    }
    return fx;
}

}  // namespace

// Loads each fixture from memory, writes the same bytes to disk for ffmpeg, and compares the two
// pixel by pixel. Along the way it records which ops and colour types occurred, so that a tool
// which starts to encode differently cannot quietly shrink the coverage.
TEST(ApngDecode, EveryFixtureEqualsFfmpegFrameByFrame) {
    TempDir dir;
    std::set<std::pair<int, int>> ops;
    std::set<int> colorTypes;
    for (const Fixture& fx : MakeFixtures(dir)) {
        SCOPED_TRACE(fx.name);
        ASSERT_FALSE(fx.bytes.empty());
        SApngDecoder dec;
        ASSERT_TRUE(dec.Load(fx.bytes)) << dec.GetError();
        EXPECT_TRUE(dec.GetWarning().empty()) << dec.GetWarning();
        // Offset 25 is the IHDR colour type: 8 signature bytes, 4 length, 4 type, 4 width, 4
        // height and 1 depth come before it.
        colorTypes.insert(fx.bytes[25]);
        const std::string path = dir / (fx.name + ".apng");
        WriteFile(path, fx.bytes);
        auto oracle = OracleFrames(path, dec.GetWidth(), dec.GetHeight(), fx.wide);
        ASSERT_EQ(oracle.size(), size_t(dec.GetFrameCount()));
        const size_t px = size_t(dec.GetWidth()) * dec.GetHeight();
        for (int k = 0; k < dec.GetFrameCount(); ++k) {
            ops.insert({dec.GetFrameInfo(k).dispose, dec.GetFrameInfo(k).blend});
            const uint8_t* got = dec.GetFrame(k);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(CountDiffs(got, oracle[size_t(k)].data(), px), 0u) << "frame " << k;
        }
        // Needed besides the null check, because a frame that fails to decode still returns a
        // picture, the last good one.
        EXPECT_EQ(dec.GetFailedFrameCountForTesting(), 0);
    }
    // The fixtures cover every dispose op with both blends, and the colour types.
    for (int d = 0; d < 3; ++d) {
        // One blend is enough here for each dispose op; the check below asks for both blends with
        // dispose 0.
        EXPECT_TRUE(ops.count({d, 0}) || ops.count({d, 1})) << "dispose " << d;
    }
    EXPECT_TRUE(ops.count({0, 1}) && ops.count({0, 0}));
    // Exact equality: RGB (2), palette (3), grey with alpha (4) and RGBA (6) must all occur, and
    // nothing else.
    EXPECT_EQ(colorTypes, (std::set<int>{2, 3, 4, 6}));
}

// Each canvas builds on the frames before it, so a jump must give the same pixels as playing in
// order. The frames use PREVIOUS, BACKGROUND and OVER, so state left from an earlier position
// would show in the result.
TEST(ApngDecode, SteppingBackRestartsAndEqualsInOrder) {
    WImage im;
    im.width = 9;
    im.height = 7;
    im.frames = {
        Fr(0, 0, 9, 7, 2, 0, Pixels(9, 7, 0, 4, 8, 1)), Fr(3, 2, 5, 4, 2, 1, Pixels(5, 4, 1, 4, 8, 1)),
        Fr(1, 1, 7, 5, 1, 1, Pixels(7, 5, 2, 4, 8, 2)), Fr(0, 0, 4, 4, 0, 1, Pixels(4, 4, 3, 4, 8, 2))};
    const auto bytes = Write(im);
    SApngDecoder inOrder;
    ASSERT_TRUE(inOrder.Load(bytes));
    std::vector<std::vector<uint8_t>> want;
    for (int k = 0; k < 4; ++k) {
        const uint8_t* f = inOrder.GetFrame(k);
        // Copied at once, so the expected pixels do not depend on the pointer after the next
        // GetFrame call.
        want.emplace_back(f, f + 9 * 7 * 4);
    }
    SApngDecoder jumping;
    ASSERT_TRUE(jumping.Load(bytes));
    // Covers a first request that skips ahead (3), steps back (1, 0 and the last 2), a single step
    // forward (1 to 2), a long jump (0 to 3) and a repeat of the same frame.
    for (int k : {3, 1, 2, 0, 3, 3, 2}) {
        const uint8_t* f = jumping.GetFrame(k);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(f, f + 9 * 7 * 4), want[size_t(k)]) << k;
    }
    EXPECT_EQ(jumping.GetFrame(4), nullptr);
    EXPECT_EQ(jumping.GetFrame(-1), nullptr);
}

TEST(ApngDecode, DelaysFollowTheFrameControls) {
    WImage im;
    im.width = 4;
    im.height = 4;
    // Delays round to the nearest millisecond: 1/30 s is 33.3 and gives 33, 2/3 s is 666.7 and
    // gives 667. A denominator of 0 counts as 100, so 1/0 is 10 ms. The last case checks that the
    // product is not cut to 16 bits.
    const struct {
        uint16_t num, den;
        int ms;
    } cases[] = {{5, 100, 50}, {1, 30, 33}, {1, 0, 10}, {0, 0, 0}, {2, 3, 667}, {65535, 1, 65535000}};
    for (const auto& c : cases) {
        im.frames.push_back(Fr(0, 0, 4, 4, 0, 0, Pixels(4, 4, 0, 4, 8, 0), c.num, c.den));
    }
    im.plays = 3;
    SApngDecoder dec;
    ASSERT_TRUE(dec.Load(Write(im)));
    EXPECT_EQ(dec.GetPlayCount(), 3);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(dec.GetDelayMs(int(i)), cases[i].ms) << i;
    }
    EXPECT_EQ(dec.GetDelayMs(6), -1);
}

TEST(ApngDecode, PlainPngIsOneFrame) {
    TempDir dir;
    // The namespace is spelled out because inside a TEST body plain Run finds the member
    // testing::Test::Run first.
    ApngTestFiles::Run("ffmpeg -v error -y -f lavfi -i testsrc=s=20x10:d=0.1 -frames:v 1 -pix_fmt rgb24 '" +
                       (dir / "p.png") + "'");
    SApngDecoder dec;
    ASSERT_TRUE(dec.LoadFile(KesWin32::Utf8ToWide(dir / "p.png"))) << dec.GetError();
    EXPECT_EQ(dec.GetFrameCount(), 1);
    EXPECT_EQ(dec.GetWidth(), 20);
    // Byte 3 is the alpha of the first pixel; an RGB source without transparency must come out
    // opaque.
    EXPECT_EQ(dec.GetFrame(0)[3], 255);
    EXPECT_FALSE(dec.LoadFile(KesWin32::Utf8ToWide(dir / "missing.png")));
}

namespace {

// A good 3-frame file whose default image is outside the animation, and the
// offset of each of its chunks.
struct Sample {
    std::vector<uint8_t> bytes;
    // An offset points at the chunk's length field, so the type is at +4, the data at +8 and the
    // CRC at +8 + length. Offsets are taken once from the intact file; inserting or erasing bytes
    // makes the later ones stale.
    std::vector<std::pair<std::string, size_t>> chunks;  // type, offset
    // nth counts from 0 and goes down only when the type matches. A result of 0 means not found;
    // it cannot be a real chunk, as the first one starts at 8.
    size_t Find(const std::string& type, int nth = 0) const {
        for (const auto& c : chunks) {
            if (c.first == type && nth-- == 0) {
                return c.second;
            }
        }
        return 0;
    }
};

// Without a separate default image, frame 0 lives in IDAT, and the fdAT chunks with index 0 and 1
// belong to frames 1 and 2. With one, IDAT holds a picture of pattern 9, which no frame uses.
Sample MakeSample(bool defaultOutside) {
    WImage im;
    im.width = 8;
    im.height = 6;
    if (defaultOutside) {
        im.defaultRaw = Pixels(8, 6, 9, 4, 8, 0);
    }
    im.frames = {Fr(0, 0, 8, 6, 0, 0, Pixels(8, 6, 0, 4, 8, 0)),
                 Fr(1, 1, 4, 3, 0, 1, Pixels(4, 3, 1, 4, 8, 1)),
                 Fr(0, 0, 8, 6, 0, 0, Pixels(8, 6, 2, 4, 8, 0))};
    Sample s;
    s.bytes = Write(im);
    // Starts after the 8-byte signature. Every chunk takes 12 bytes (length, type, CRC) plus its
    // data, so IHDR at 8 with 13 data bytes is followed by a chunk at 33.
    for (size_t p = 8; p + 12 <= s.bytes.size();) {
        uint32_t len = (s.bytes[p] << 24) | (s.bytes[p + 1] << 16) | (s.bytes[p + 2] << 8) | s.bytes[p + 3];
        s.chunks.emplace_back(std::string(s.bytes.begin() + p + 4, s.bytes.begin() + p + 8), p);
        p += 12 + len;
    }
    return s;
}

// Recomputes a chunk's CRC after an edit, so the decoder reaches the changed field instead of
// stopping at the checksum. The CRC covers type and data but not the length, hence len + 4 bytes
// from chunk + 4. The length is read from the buffer and must already be correct.
void FixCrc(std::vector<uint8_t>& b, size_t chunk) {
    uint32_t len = (b[chunk] << 24) | (b[chunk + 1] << 16) | (b[chunk + 2] << 8) | b[chunk + 3];
    uint32_t c = uint32_t(crc32(0, b.data() + chunk + 4, len + 4));
    for (int i = 0; i < 4; ++i) {
        b[chunk + 8 + len + i] = uint8_t(c >> (24 - 8 * i));
    }
}

void Be32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(v >> (24 - 8 * i));
    }
}

}  // namespace

// Each broken file is refused (no default image to fall back on), or loads
// as the default image alone when only its animation is broken.
TEST(ApngDecode, BadInputIsRefusedOrFallsBackToTheStill) {
    enum Outcome { Refused, Still };
    struct Case {
        const char* name;
        bool defaultOutside;
        std::function<void(Sample&)> mutate;
        Outcome outcome;
    };
    // Each case gets its own new Sample. Edits to a field are followed by FixCrc, except where the
    // checksum, the length or the truncation is itself the damage.
    const Case cases[] = {
        {"not a PNG", false, [](Sample& s) { s.bytes[1] = 'Q'; }, Refused},
        {"empty", false, [](Sample& s) { s.bytes.clear(); }, Refused},
        {"truncated in IHDR", false, [](Sample& s) { s.bytes.resize(20); }, Refused},
        {"truncated in IDAT", false, [](Sample& s) { s.bytes.resize(s.Find("IDAT") + 20); }, Refused},
        {"truncated in an fdAT", false, [](Sample& s) { s.bytes.resize(s.Find("fdAT", 1) + 20); }, Still},
        {"bad CRC in IDAT", false, [](Sample& s) { s.bytes[s.Find("IDAT") + 10] ^= 1; }, Refused},
        {"bad CRC in fdAT", false, [](Sample& s) { s.bytes[s.Find("fdAT") + 14] ^= 1; }, Still},
        {"width 0", false,
         [](Sample& s) {
             // Width is at 16 and height at 20; the IHDR chunk itself starts at 8, which is the
             // offset FixCrc takes.
             Be32At(s.bytes, 16, 0);
             FixCrc(s.bytes, 8);
         },
         Refused},
        {"height above 4096", false,
         [](Sample& s) {
             Be32At(s.bytes, 20, 4097);
             FixCrc(s.bytes, 8);
         },
         Refused},
        {"huge length", false, [](Sample& s) { Be32At(s.bytes, s.Find("fdAT"), 0xfffffff0u); }, Still},
        {"fcTL outside the canvas", false,
         [](Sample& s) {
             // +20 is the x offset, after the 8-byte chunk header, sequence number, width and
             // height. The frame is 4 wide, so x=6 ends at 10 on a canvas of 8.
             Be32At(s.bytes, s.Find("fcTL", 1) + 20, 6);
             FixCrc(s.bytes, s.Find("fcTL", 1));
         },
         Still},
        {"unknown dispose op", false,
         [](Sample& s) {
             s.bytes[s.Find("fcTL", 1) + 32] = 3;
             FixCrc(s.bytes, s.Find("fcTL", 1));
         },
         Still},
        {"unknown blend op", false,
         [](Sample& s) {
             s.bytes[s.Find("fcTL", 2) + 33] = 2;
             FixCrc(s.bytes, s.Find("fcTL", 2));
         },
         Still},
        {"sequence out of order", false,
         [](Sample& s) {
             // An fdAT starts with its sequence number. After two fcTL chunks, numbered 0 and 1,
             // this one should be 2.
             Be32At(s.bytes, s.Find("fdAT") + 8, 7);
             FixCrc(s.bytes, s.Find("fdAT"));
         },
         Still},
        {"acTL count not the frames", false,
         [](Sample& s) {
             Be32At(s.bytes, s.Find("acTL") + 8, 4);
             FixCrc(s.bytes, s.Find("acTL"));
         },
         Still},
        {"frame without data", false,
         [](Sample& s) {
             // Removes the last frame's only fdAT and leaves its fcTL, so the frame count still
             // matches but the frame has no data.
             size_t a = s.Find("fdAT", 1), b = s.Find("IEND");
             s.bytes.erase(s.bytes.begin() + long(a), s.bytes.begin() + long(b));
         },
         Still},
        {"short zlib stream in IDAT", false,
         [](Sample& s) {
             // Builds an intact chunk around an incomplete stream: keep the 8-byte header and 6
             // data bytes, erase up to the next chunk, the second fcTL, then make room for a CRC
             // and fill it in. The still itself is in IDAT, so there is nothing to fall back on.
             size_t c = s.Find("IDAT");
             Be32At(s.bytes, c, 6);
             s.bytes.erase(s.bytes.begin() + long(c + 14), s.bytes.begin() + long(s.Find("fcTL", 1)));
             s.bytes.insert(s.bytes.begin() + long(c + 14), 4, 0);
             FixCrc(s.bytes, c);
         },
         Refused},
        {"broken animation, good default image", true,
         [](Sample& s) {
             Be32At(s.bytes, s.Find("acTL") + 8, 9);
             FixCrc(s.bytes, s.Find("acTL"));
         },
         Still},
        {"unknown critical chunk", false,
         [](Sample& s) {
             // The capital first letter marks a chunk as critical, so a decoder that does not know
             // it must refuse the file, even though the IDAT picture is intact.
             memcpy(&s.bytes[s.Find("acTL") + 4], "ABCD", 4);
             FixCrc(s.bytes, s.Find("acTL"));
         },
         Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample s = MakeSample(c.defaultOutside);
        c.mutate(s);
        SApngDecoder dec;
        const bool ok = dec.Load(s.bytes);
        if (c.outcome == Refused) {
            EXPECT_FALSE(ok);
            // A refused file must also leave the decoder empty: a reason, no frames and a null
            // picture.
            EXPECT_FALSE(dec.GetError().empty());
            EXPECT_EQ(dec.GetFrameCount(), 0);
            EXPECT_EQ(dec.GetFrame(0), nullptr);
        } else {
            ASSERT_TRUE(ok) << dec.GetError();
            EXPECT_EQ(dec.GetFrameCount(), 1);
            EXPECT_FALSE(dec.GetWarning().empty());
            const uint8_t* f = dec.GetFrame(0);
            ASSERT_NE(f, nullptr);
            // The still is the IDAT picture.
            auto want = Pixels(8, 6, c.defaultOutside ? 9 : 0, 4, 8, 0);
            // With a separate default image the expected pattern is 9 and not 0, so falling back
            // to the animation's first frame would be caught.
            EXPECT_EQ(std::vector<uint8_t>(f, f + want.size()), want);
        }
    }
}

TEST(ApngDecode, AFrameThatFailsLaterKeepsTheLastPicture) {
    Sample s = MakeSample(false);
    // Frame 1's data stays well-framed but is not a zlib stream.
    size_t c = s.Find("fdAT");
    // The first 8 bytes are the chunk header and the next 4 the sequence number, so +12 and +13
    // are the zlib header. 0xff names a compression method zlib does not have. Load accepts the
    // file because framing and CRC are right; the error appears when the frame is decoded.
    s.bytes[c + 12] = 0xff;
    s.bytes[c + 13] = 0xff;
    FixCrc(s.bytes, c);
    SApngDecoder dec;
    ASSERT_TRUE(dec.Load(s.bytes)) << dec.GetError();
    ASSERT_EQ(dec.GetFrameCount(), 3);
    // Both calls must return the same address for this range to be valid, so asking again for the
    // current frame may not move the buffer.
    std::vector<uint8_t> f0(dec.GetFrame(0), dec.GetFrame(0) + 8 * 6 * 4);
    const uint8_t* f1 = dec.GetFrame(1);
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(f1, f1 + f0.size()), f0);
    EXPECT_EQ(dec.GetFailedFrameCountForTesting(), 1);
    // Frame 2 covers the whole canvas with SOURCE, so its pixels do not depend on the failed
    // frame, and decoding must carry on after it.
    auto want2 = Pixels(8, 6, 2, 4, 8, 0);
    const uint8_t* f2 = dec.GetFrame(2);
    EXPECT_EQ(std::vector<uint8_t>(f2, f2 + want2.size()), want2);
}
