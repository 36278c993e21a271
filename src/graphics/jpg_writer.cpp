/*
 * Encodes a surface as a JPEG held in memory. EncodeJpeg checks the arguments, locks the surface
 * and passes plain pointers to Compress, which feeds libjpeg row by row. libjpeg reports errors by
 * a jump instead of a return, so the row buffer and the output vector live in EncodeJpeg, where
 * the jump skips no destructor.
 */
#include "graphics/jpg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace velmora {

namespace {

struct CErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
    // The cast relies on base being the first member of CErrorManager.
    auto* err = reinterpret_cast<CErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

struct SEncodeJob {
    ISurface* surface;
    EJpegSource source;
    int quality;
    // One grey row when the rows cannot be passed as they are.
    uint8_t* row;
    // libjpeg allocates this with malloc, so it is released with std::free and not delete.
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
};

// Kept free of objects with destructors: libjpeg errors longjmp to here.
bool Compress(SEncodeJob& job) {
    jpeg_compress_struct info{};
    CErrorManager err{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return true;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &job.bytes, &job.size);
    ISurface& surface = *job.surface;
    const bool grey = job.source == EJpegSource::ALPHA || surface.GetPixelBits() == PIXEL_BITS_8;
    info.image_width = JDIMENSION(surface.GetWidth());
    info.image_height = JDIMENSION(surface.GetHeight());
    // A 24-bit surface also has four bytes per pixel; libjpeg skips the fourth in the BGRX layout.
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, job.quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        uint8_t* line = surface.GetLine(int(info.next_scanline));
        JSAMPROW row = line;
        if (job.source == EJpegSource::ALPHA) {
            // For a width of 2, bytes 3 and 7 of the line become the two grey samples.
            for (int x = 0; x < surface.GetWidth(); ++x) job.row[x] = line[x * 4 + 3];
            row = job.row;
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return false;
}

}  // namespace

bool EncodeJpeg(ISurface& surface, EJpegSource source, int quality, std::vector<uint8_t>& out) {
    out.clear();
    if (surface.GetWidth() <= 0 || surface.GetHeight() <= 0 || quality < 1 || quality > 100) return true;
    if (source == EJpegSource::ALPHA && surface.GetPixelBits() != PIXEL_BITS_32) return true;
    surface.Lock();
    // Row 0 is probed here because Compress uses its rows without testing them for null.
    if (!surface.GetLine(0)) {
        surface.Unlock();
        return true;
    }
    std::vector<uint8_t> row(size_t(surface.GetWidth()));
    SEncodeJob job{&surface, source, quality, row.data()};
    const bool failed = Compress(job);
    surface.Unlock();
    if (!failed && job.bytes) out.assign(job.bytes, job.bytes + job.size);
    std::free(job.bytes);
    return failed || out.empty();
}

}  // namespace velmora
