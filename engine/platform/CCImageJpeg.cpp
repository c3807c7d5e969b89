// CCImageJpeg.cpp: JPEG through libjpeg. The library's default error handler exits
// the process, so every call runs under our own handler, which jumps back out.
#include <cstdio>
#include <csetjmp>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/CCImageCodecs.h"

namespace image_codecs {

namespace {

struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool damaged;
};

void onJpegError(j_common_ptr info) {
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

// Warnings would otherwise go to stderr. A scan that runs out of data before
// its picture is complete is only a warning to libjpeg, which fills the rest
// with grey: whether the file is cut short, or cut and then closed with an
// end-of-image marker (another marker comes too early). We refuse such a file.
void onJpegMessage(j_common_ptr info, int level) {
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) {
        manager->damaged = true;
    }
}
void onJpegOutput(j_common_ptr) {}

// Each scan of a progressive file goes over the whole picture again. Encoders
// write about ten; a file of hundreds of tiny scans (they fit in tens of
// kilobytes) keeps the decoder busy for many seconds. Past this many scans the
// file is refused.
const int kMaxScans = 100;

void onJpegProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
    }
}

void installErrorManager(JpegErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = onJpegError;
    manager.base.emit_message = onJpegMessage;
    manager.base.output_message = onJpegOutput;
    manager.damaged = false;
}

// Adobe writes CMYK inverted (0 = full ink); others write it plainly.
void cmykToRgba(const unsigned char* cmyk, unsigned char* rgba, unsigned int count, bool inverted) {
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int c = cmyk[i * 4], m = cmyk[i * 4 + 1], y = cmyk[i * 4 + 2], k = cmyk[i * 4 + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgba[i * 4] = static_cast<unsigned char>(c * k / 255);
        rgba[i * 4 + 1] = static_cast<unsigned char>(m * k / 255);
        rgba[i * 4 + 2] = static_cast<unsigned char>(y * k / 255);
        rgba[i * 4 + 3] = 255;
    }
}

}  // namespace

bool decodeJpeg(const unsigned char* data, size_t length, Decoded& out) {
    out = Decoded();
    if (!isJpeg(data, length)) return false;

    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = &errors.base;
    installErrorManager(errors);
    // Everything a longjmp must still see lives in volatile locals.
    unsigned char* volatile pixels = nullptr;
    unsigned char* volatile row = nullptr;
    if (setjmp(errors.jump) != 0) {
        delete[] pixels;
        delete[] row;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = onJpegProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    if (!decodableSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);

    const unsigned int width = info.output_width;
    const unsigned int height = info.output_height;
    pixels = allocatePixels(width, height);
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (cmyk) row = new unsigned char[static_cast<size_t>(width) * 4];
    while (info.output_scanline < height) {
        unsigned char* target = pixels + static_cast<size_t>(info.output_scanline) * width * 4;
        JSAMPROW rows[1] = {cmyk ? row : target};
        if (jpeg_read_scanlines(&info, rows, 1) != 1 || errors.damaged) break;
        if (cmyk) cmykToRgba(row, target, width, info.saw_Adobe_marker);
    }
    delete[] row;
    row = nullptr;
    const bool complete = info.output_scanline == height && !errors.damaged;
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!complete) {
        delete[] pixels;
        return false;
    }

    out.pixels = pixels;
    out.width = width;
    out.height = height;
    out.premultiplied = false;
    return true;
}

bool encodeJpeg(const char* path, const unsigned char* rgb, unsigned int width,
                unsigned int height) {
    if (path == nullptr || rgb == nullptr || width == 0 || height == 0) return false;
    std::string temp;
    FILE* file = openTemporaryBeside(path, temp);
    if (file == nullptr) return false;

    jpeg_compress_struct info;
    JpegErrorManager errors;
    info.err = &errors.base;
    installErrorManager(errors);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return commitTemporary(file, temp, path, false);
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW rows[1] = {
            const_cast<unsigned char*>(rgb + static_cast<size_t>(info.next_scanline) * width * 3)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return commitTemporary(file, temp, path, std::ferror(file) == 0);
}

}  // namespace image_codecs
