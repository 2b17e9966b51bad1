// JPEG writing of camera frames, checked by decoding the files back with
// libjpeg-turbo, and against a plain scanline encoder of the same frame.
#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>
#include <turbojpeg.h>

#include "CloudTestServer.h"
#include "CTempFolder.h"
#include "WriteI420Jpeg.h"

using namespace cloudtest;

namespace {

// An I420 picture in one block: the Y plane, then U, then V. The chroma sizes are rounded down, so
// 641x481 has 320x240 chroma samples and 461921 bytes in all, and a 1x1 frame has none.
struct Frame {
    int width, height;
    std::vector<uint8_t> bytes;  // exactly the I420 size: a read past it is caught
    const uint8_t* Y() const { return bytes.data(); }
    const uint8_t* U() const { return bytes.data() + size_t(width) * height; }
    const uint8_t* V() const { return U() + size_t(width / 2) * (height / 2); }
};

Frame MakeFrame(int width, int height) {
    Frame f{width, height, {}};
    // This must use the same rounding as the U and V accessors, since the block holds nothing
    // beyond the three planes.
    f.bytes.resize(size_t(width) * height + 2 * (size_t(width / 2) * (height / 2)));
    uint8_t* y = f.bytes.data();
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // A smooth ramp, which JPEG keeps almost unchanged, so the strict PSNR limits below
            // can hold. At 640x480 it runs from 40 to 40 + 149 + 49 = 238, within a byte.
            y[size_t(r) * width + c] =
                uint8_t(40 + (c * 150) / std::max(1, width) + (r * 50) / std::max(1, height));
        }
    }
    uint8_t* u = y + size_t(width) * height;
    uint8_t* v = u + size_t(width / 2) * (height / 2);
    for (int r = 0; r < height / 2; ++r) {
        for (int c = 0; c < width / 2; ++c) {
            // U rises along the columns while V falls along the rows, so swapped planes or
            // mixed-up directions cannot pass for each other.
            u[size_t(r) * (width / 2) + c] = uint8_t(90 + (c * 60) / std::max(1, width / 2));
            v[size_t(r) * (width / 2) + c] = uint8_t(170 - (r * 60) / std::max(1, height / 2));
        }
    }
    return f;
}

// Peak signal-to-noise ratio in decibels; b must be at least as long as a. The limit of 45 used
// below stands for a mean squared error of about 2, and 40 for about 6.5.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Equal planes would divide by zero, so they get a fixed value above every limit used here.
    // Empty planes also end up here.
    if (sum == 0) {
        return 99.0;
    }
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// A subsamp of -1 means that nothing usable was decoded. The planes are filled only for 4:2:0
// pictures and are cropped to the picture, without padding.
struct DecodedJpeg {
    int width = 0, height = 0, subsamp = -1;
    std::vector<uint8_t> planes[3];
};

DecodedJpeg DecodeJpeg(const std::string& jpeg) {
    DecodedJpeg d;
    tjhandle tj = tjInitDecompress();
    int colorspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    if (tjDecompressHeader3(tj, data, jpeg.size(), &d.width, &d.height, &d.subsamp, &colorspace) == 0 &&
        d.subsamp == TJSAMP_420) {
        // TurboJPEG writes planes of its own padded sizes; crop them to the
        // picture afterwards.
        std::vector<uint8_t> padded[3];
        unsigned char* out[3];
        int strides[3];
        for (int c = 0; c < 3; ++c) {
            // For a 17x9 picture TurboJPEG uses an 18x10 luma plane and 9x5 chroma planes. The
            // buffers must have these sizes, because the decoder writes the padding too.
            strides[c] = tjPlaneWidth(c, d.width, d.subsamp);
            padded[c].resize(size_t(strides[c]) * tjPlaneHeight(c, d.height, d.subsamp));
            out[c] = padded[c].data();
        }
        if (tjDecompressToYUVPlanes(tj, data, jpeg.size(), out, d.width, strides, d.height, 0) != 0) {
            d.subsamp = -1;
        }
        // JPEG rounds chroma up where the frame rounds it down; ExpectedChroma bridges the
        // difference.
        const int widths[3] = {d.width, (d.width + 1) / 2, (d.width + 1) / 2};
        const int heights[3] = {d.height, (d.height + 1) / 2, (d.height + 1) / 2};
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < heights[c]; ++r) {
                const uint8_t* row = padded[c].data() + size_t(r) * strides[c];
                d.planes[c].insert(d.planes[c].end(), row, row + widths[c]);
            }
        }
    }
    tjDestroy(tj);
    return d;
}

// The chroma that the frame stands for at JPEG resolution: the last column
// or row of a plane repeats, a frame without chroma is neutral grey.
std::vector<uint8_t> ExpectedChroma(const Frame& f, const uint8_t* plane) {
    // cw and ch are the frame's chroma size, jw and jh the JPEG's. At 17 columns cw is 8 and jw is
    // 9, so column 8 takes its value from column 7.
    const int cw = f.width / 2, ch = f.height / 2;
    const int jw = (f.width + 1) / 2, jh = (f.height + 1) / 2;
    std::vector<uint8_t> out(size_t(jw) * jh, 128);
    // A width or height of 1 leaves no chroma sample to repeat. Without this return the index
    // would be clamped to -1.
    if (cw == 0 || ch == 0) {
        return out;
    }
    for (int r = 0; r < jh; ++r) {
        for (int c = 0; c < jw; ++c) {
            out[size_t(r) * jw + c] = plane[size_t(std::min(r, ch - 1)) * cw + std::min(c, cw - 1)];
        }
    }
    return out;
}

// The frame through libjpeg's scanline interface, one full YCbCr row at a
// time, as a plain reference encoder (even sizes only: the planes cover them).
std::string ScanlineReference(const Frame& f, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before the compressor is created, since creation can
    // already report an error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and may replace the buffer, and the final pointer and size are set by
    // jpeg_finish_compress. Both variables must live until then, and the buffer is freed here with
    // free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = f.width;
    cinfo.image_height = f.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    // The defaults are derived from in_color_space, so that has to be set first. They would also
    // overwrite a quality or sampling factors set earlier.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    // Luma at 2x2 against chroma at 1x1 gives 4:2:0.
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(f.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        int r = cinfo.next_scanline;
        for (int x = 0; x < f.width; ++x) {
            row[x * 3] = f.Y()[size_t(r) * f.width + x];
            // Each chroma sample is written to a block of two columns and two rows: x 4 and 5 in
            // rows 6 and 7 all read column 2, row 3. When libjpeg averages the four equal values
            // it gets the sample back unchanged, which makes a comparison byte for byte possible.
            row[x * 3 + 1] = f.U()[size_t(f.width / 2) * (r / 2) + x / 2];
            row[x * 3 + 2] = f.V()[size_t(f.width / 2) * (r / 2) + x / 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

// The first frame header decides: marker FF C0 is baseline, C1 is extended sequential and C2 is
// progressive. The header comes before the compressed data, and there an FF data byte is followed
// by a stuffed zero, so it does not look like one of these.
bool IsBaseline(const std::string& jpeg) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xC0) {
            return true;
        }
        if (uint8_t(jpeg[i]) == 0xFF && (uint8_t(jpeg[i + 1]) == 0xC1 || uint8_t(jpeg[i + 1]) == 0xC2)) {
            return false;
        }
    }
    return false;
}

TEST(FaceJpegTest, CameraFrameDecodesBackAs420BaselineCloseToTheInput) {
    kestest::CTempFolder dir;
    const Frame f = MakeFrame(640, 480);
    ASSERT_TRUE(WriteI420Jpeg(dir.WFile("1.jpg").c_str(), f.bytes.data(), 100, 640, 480));
    const std::string jpeg = ReadFile(dir.File("1.jpg"));
    EXPECT_TRUE(IsBaseline(jpeg));
    const DecodedJpeg d = DecodeJpeg(jpeg);
    ASSERT_EQ(640, d.width);
    ASSERT_EQ(480, d.height);
    ASSERT_EQ(TJSAMP_420, d.subsamp);
    EXPECT_GT(Psnr(std::vector<uint8_t>(f.Y(), f.Y() + 640 * 480), d.planes[0]), 45.0);
    EXPECT_GT(Psnr(ExpectedChroma(f, f.U()), d.planes[1]), 45.0);
    EXPECT_GT(Psnr(ExpectedChroma(f, f.V()), d.planes[2]), 45.0);
}

TEST(FaceJpegTest, SameBytesAsAScanlineEncoderOfTheFullRows) {
    kestest::CTempFolder dir;
    // Even sizes only, as the reference needs. 18x10 and 34x66 are no multiples of the 16-pixel
    // block, so the filling of the incomplete blocks at the edges has to agree as well.
    for (auto size : std::vector<std::pair<int, int>>{{640, 480}, {18, 10}, {2, 2}, {34, 66}}) {
        for (int quality : {100, 75}) {
            SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second) + " q" +
                         std::to_string(quality));
            const Frame f = MakeFrame(size.first, size.second);
            ASSERT_TRUE(
                WriteI420Jpeg(dir.WFile("s.jpg").c_str(), f.bytes.data(), quality, f.width, f.height));
            EXPECT_EQ(ScanlineReference(f, quality), ReadFile(dir.File("s.jpg")));
        }
    }
}

TEST(FaceJpegTest, OddAndTinySizesStayInsideThePlanes) {
    kestest::CTempFolder dir;
    // The first four sizes have no chroma at all and must come out grey. The others have an odd
    // side or end inside a 16-pixel block.
    const std::vector<std::pair<int, int>> sizes = {{1, 1},  {1, 7},   {7, 1},   {2, 1},    {3, 3},
                                                    {17, 9}, {15, 16}, {33, 64}, {641, 481}};
    for (auto size : sizes) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        const Frame f = MakeFrame(size.first, size.second);
        ASSERT_TRUE(WriteI420Jpeg(dir.WFile("odd.jpg").c_str(), f.bytes.data(), 100, f.width, f.height));
        const DecodedJpeg d = DecodeJpeg(ReadFile(dir.File("odd.jpg")));
        ASSERT_EQ(f.width, d.width);
        ASSERT_EQ(f.height, d.height);
        EXPECT_GT(Psnr(std::vector<uint8_t>(f.Y(), f.Y() + size_t(f.width) * f.height), d.planes[0]), 40.0);
        ASSERT_EQ(TJSAMP_420, d.subsamp);
        EXPECT_GT(Psnr(ExpectedChroma(f, f.U()), d.planes[1]), 40.0);
        EXPECT_GT(Psnr(ExpectedChroma(f, f.V()), d.planes[2]), 40.0);
    }
}

TEST(FaceJpegTest, FailedWriteReportsFailureAndLeavesNoPartialFile) {
    kestest::CTempFolder dir;
    const Frame f = MakeFrame(64, 48);
    testing::internal::CaptureStderr();
    // The folder does not exist, so the file cannot be opened.
    EXPECT_FALSE(WriteI420Jpeg(dir.WFile("missing/1.jpg").c_str(), f.bytes.data(), 100, 64, 48));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("can't open jpeg file"));

    // A device that refuses every byte: the encoder's write error is caught,
    // and the device itself is left alone.
    if (std::filesystem::exists("/dev/full")) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(WriteI420Jpeg(L"/dev/full", f.bytes.data(), 100, 64, 48));
        // The text is not needed, but the capture has to be ended, because GoogleTest allows only
        // one at a time.
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteI420Jpeg(dir.WFile("x.jpg").c_str(), nullptr, 100, 64, 48));
    EXPECT_FALSE(WriteI420Jpeg(dir.WFile("x.jpg").c_str(), f.bytes.data(), 100, 0, 48));
    EXPECT_FALSE(WriteI420Jpeg(nullptr, f.bytes.data(), 100, 64, 48));
    testing::internal::GetCapturedStderr();
    // The refused arguments must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.jpg")));
}

TEST(FaceJpegTest, WriteCutShortLeavesNeitherThePartNorTheOldPicture) {
    kestest::CTempFolder dir;
    const std::string path = dir.Write("1.jpg", "the previous frame's picture");
    const Frame f = MakeFrame(640, 480);
    // In a child process whose files may not grow past 2000 bytes, so the
    // write of the picture fails half-way.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ would kill the child at the limit. Ignored, it lets the write return
        // an error that WriteI420Jpeg can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::freopen("/dev/null", "w", stderr);
        bool written = WriteI420Jpeg(dir.WFile("1.jpg").c_str(), f.bytes.data(), 100, 640, 480);
        // _exit skips the destructors and GoogleTest's own ending, so the child does not delete
        // the folder the parent still uses. Code 0 means that the failure was reported and the
        // file is gone.
        _exit(!written && !std::filesystem::exists(path) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // Tells a normal exit from death by a signal, for which WEXITSTATUS would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FaceJpegTest, QualityOutsideTheRangeIsClampedByTheEncoder) {
    kestest::CTempFolder dir;
    const Frame f = MakeFrame(32, 32);
    // libjpeg limits quality to 1 to 100, so -5 and 0 work like 1, and 150 like 100. Such values
    // still produce a picture instead of being refused like the bad arguments above.
    for (int quality : {-5, 0, 1, 150}) {
        ASSERT_TRUE(WriteI420Jpeg(dir.WFile("q.jpg").c_str(), f.bytes.data(), quality, 32, 32)) << quality;
        EXPECT_EQ(32, DecodeJpeg(ReadFile(dir.File("q.jpg"))).width);
    }
}

}  // namespace
