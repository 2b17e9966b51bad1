#include "WriteI420Jpeg.h"

#include "KesFile.h"
#include "Utf8ToUnicode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace {

struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) {
    JpegError* error = reinterpret_cast<JpegError*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::fprintf(stderr, "jpeg encoding failed: %s\n", message);
    std::longjmp(error->jump, 1);
}

// Everything the encoder touches lives in one heap block, so that nothing
// local changes between setjmp and a longjmp out of the library.
struct JpegJob {
    jpeg_compress_struct cinfo;
    JpegError error;
    FILE* file;
    // The encoded picture, written to the file in one piece at the end. The
    // buffer is ours and large enough for any picture of the frame's size,
    // so the library never has to replace it (a replaced buffer could not be
    // freed after an error).
    unsigned char* buffer;
    unsigned char* encoded;
    unsigned long encodedSize;
    // Padded copies of rows that cannot be handed to the library in place.
    JSAMPLE* pad[3];
    JSAMPROW rows[3][16];
};

// Fills one padded row of `padWidth` samples from a plane row of `srcWidth`
// samples, repeating the last sample; a plane without samples gives 128.
void FillRow(JSAMPLE* out, const uint8_t* src, int srcWidth, int padWidth) {
    if (srcWidth <= 0 || src == nullptr) {
        std::memset(out, 128, static_cast<size_t>(padWidth));
        return;
    }
    int n = srcWidth < padWidth ? srcWidth : padWidth;
    std::memcpy(out, src, static_cast<size_t>(n));
    if (padWidth > n) {
        std::memset(out + n, src[n - 1], static_cast<size_t>(padWidth - n));
    }
}

bool Encode(JpegJob* job, const uint8_t* frame, int quality, int width, int height) {
    jpeg_compress_struct* cinfo = &job->cinfo;
    if (setjmp(job->error.jump) != 0) {
        return false;
    }
    jpeg_mem_dest(cinfo, &job->encoded, &job->encodedSize);
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_YCbCr;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_set_colorspace(cinfo, JCS_YCbCr);
    cinfo->comp_info[0].h_samp_factor = 2;
    cinfo->comp_info[0].v_samp_factor = 2;
    cinfo->comp_info[1].h_samp_factor = 1;
    cinfo->comp_info[1].v_samp_factor = 1;
    cinfo->comp_info[2].h_samp_factor = 1;
    cinfo->comp_info[2].v_samp_factor = 1;
    // The planes go in as they are: sampling them up to full rows and letting
    // the library average them down again gives the same samples.
    cinfo->raw_data_in = TRUE;
    jpeg_start_compress(cinfo, TRUE);

    const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int chromaWidth = width / 2;
    const int chromaHeight = height / 2;
    const size_t chromaSize = static_cast<size_t>(chromaWidth) * static_cast<size_t>(chromaHeight);
    const uint8_t* planes[3] = {frame, frame + lumaSize, frame + lumaSize + chromaSize};
    const int planeWidth[3] = {width, chromaWidth, chromaWidth};
    const int planeHeight[3] = {height, chromaHeight, chromaHeight};
    const int bandRows[3] = {16, 8, 8};
    int padWidth[3];
    bool inPlace[3];
    for (int c = 0; c < 3; ++c) {
        padWidth[c] = static_cast<int>(cinfo->comp_info[c].width_in_blocks) * DCTSIZE;
        inPlace[c] = planeWidth[c] > 0 && padWidth[c] == planeWidth[c];
        if (!inPlace[c]) {
            job->pad[c] = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(padWidth[c]) * 16));
            if (job->pad[c] == nullptr) {
                std::fprintf(stderr, "jpeg encoding failed: out of memory\n");
                return false;
            }
        }
    }

    JSAMPARRAY bands[3] = {job->rows[0], job->rows[1], job->rows[2]};
    while (cinfo->next_scanline < cinfo->image_height) {
        const int top = static_cast<int>(cinfo->next_scanline);
        for (int c = 0; c < 3; ++c) {
            const int first = c == 0 ? top : top / 2;
            for (int i = 0; i < bandRows[c]; ++i) {
                // Rows below the picture repeat its last row.
                int row = first + i;
                const uint8_t* src = nullptr;
                if (planeHeight[c] > 0 && planeWidth[c] > 0) {
                    if (row >= planeHeight[c]) {
                        row = planeHeight[c] - 1;
                    }
                    src = planes[c] + static_cast<size_t>(row) * static_cast<size_t>(planeWidth[c]);
                }
                if (inPlace[c] && src != nullptr) {
                    job->rows[c][i] = const_cast<JSAMPROW>(src);
                } else {
                    JSAMPLE* out = job->pad[c] + static_cast<size_t>(i) * static_cast<size_t>(padWidth[c]);
                    FillRow(out, src, planeWidth[c], padWidth[c]);
                    job->rows[c][i] = out;
                }
            }
        }
        if (jpeg_write_raw_data(cinfo, bands, 16) == 0) {
            std::fprintf(stderr, "jpeg encoding failed: no rows taken\n");
            return false;
        }
    }
    jpeg_finish_compress(cinfo);
    if (std::fwrite(job->encoded, 1, job->encodedSize, job->file) != job->encodedSize) {
        std::fprintf(stderr, "jpeg encoding failed: file not written\n");
        return false;
    }
    return true;
}

}  // namespace

bool WriteI420Jpeg(const wchar_t* path, const uint8_t* frame, int quality, int width, int height) {
    if (path == nullptr || frame == nullptr || width < 1 || height < 1) {
        std::fprintf(stderr, "jpeg encoding failed: no frame\n");
        return false;
    }
    const std::string file = UnicodeToUtf8(std::wstring(path));
    JpegJob* job = static_cast<JpegJob*>(std::calloc(1, sizeof(JpegJob)));
    if (job == nullptr) {
        return false;
    }
    // Worst case of a 4:2:0 picture: three bytes per padded luma sample, plus
    // room for the headers and tables.
    const size_t padded =
        (static_cast<size_t>(width) + 15) / 16 * 16 * ((static_cast<size_t>(height) + 15) / 16 * 16);
    job->encodedSize = static_cast<unsigned long>(padded * 3 + 4096);
    job->buffer = static_cast<unsigned char*>(std::malloc(job->encodedSize));
    job->encoded = job->buffer;
    if (job->buffer == nullptr) {
        std::fprintf(stderr, "jpeg encoding failed: out of memory\n");
        std::free(job);
        return false;
    }
    job->cinfo.err = jpeg_std_error(&job->error.pub);
    job->error.pub.error_exit = OnJpegError;
    jpeg_create_compress(&job->cinfo);
    job->file = std::fopen(file.c_str(), "wb");
    if (job->file == nullptr) {
        std::fprintf(stderr, "can't open jpeg file\n");
        jpeg_destroy_compress(&job->cinfo);
        std::free(job->buffer);
        std::free(job);
        return false;
    }
    // Only a regular file that this call wrote is removed on failure (the
    // path may name a device or a pipe).
    const bool regular = KesFile::IsRegularFile(path);
    bool ok = Encode(job, frame, quality, width, height);
    jpeg_destroy_compress(&job->cinfo);
    if (std::fclose(job->file) != 0 && ok) {
        std::fprintf(stderr, "jpeg encoding failed: file not written\n");
        ok = false;
    }
    if (job->encoded != job->buffer) {
        std::free(job->encoded);
    }
    std::free(job->buffer);
    for (JSAMPLE* pad : job->pad) {
        std::free(pad);
    }
    std::free(job);
    if (!ok && regular) {
        KesFile::Remove(path);
    }
    return ok;
}
