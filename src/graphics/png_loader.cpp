/*
 * Decodes PNG files into surfaces and encodes surfaces, or a screen capture, as PNG in memory.
 * Load checks the header, has libpng convert each accepted colour type to one grey byte or four
 * bytes in blue-first order, and lets it write straight into the surface's rows. Save goes the
 * other way, into a growing byte vector. libpng errors arrive as jumps, so Load, DecodeRows and
 * EncodeRows each set a return point, and small owner structs free the libpng state.
 */
#include "graphics/png_loader.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace velmora {

namespace {

// Deflate cannot expand input more than about 1032 times; a header whose
// pixels could not come out of the file's bytes is a lie.
constexpr uint64_t kMaxInflateRatio = 1100;

void ReadData(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<CFile*>(png_get_io_ptr(png));
    // The callback has no return value, so a short read is reported through png_error, which does
    // not come back.
    if (file->Read(data, length) != length) png_error(png, "truncated PNG");
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    // Capacity doubles as often as needed, keeping what was written.
    if (out->size() + length > out->capacity()) {
        // From an empty vector, 3000 bytes reserve 4096; 2000 more need 5000 and double that to
        // 8192.
        size_t capacity = out->capacity() ? out->capacity() : 4096;
        while (capacity < out->size() + length) capacity *= 2;
        out->reserve(capacity);
    }
    out->insert(out->end(), data, data + length);
}

void FlushData(png_structp) {}

// Owns the libpng structures so that every exit path frees them.
struct CPngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // info is created after png, so it can still be null when a load stops early.
    ~CPngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct CPngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~CPngWrite() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Runs the libpng part of a load; kept apart from C++ objects with
// destructors because libpng errors longjmp out of it.
bool DecodeRows(png_structp png, png_infop info, png_bytepp rows) {
    // Replaces the return point set in Load, since a jump to that one would pass over the rows
    // vector there.
    if (setjmp(png_jmpbuf(png))) return true;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(png, nullptr);
    return false;
}

}  // namespace

void CPng::GetExtensions(std::vector<std::string>& extensions) const { extensions = {"png", "PNG"}; }

bool CPng::Load(ISurface& surface, CFile& file) {
    uint8_t head[16];
    if (file.Read(head, sizeof head) != sizeof head) return true;
    static const uint8_t kSignature[4] = {0x89, 'P', 'N', 'G'};
    // Eight signature bytes and a four-byte chunk length put the type of the first chunk at offset
    // 12. Files of other formats are turned away here, before libpng is set up.
    if (std::memcmp(head, kSignature, 4) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return true;
    if (file.Seek(0, 0) != 0) return true;
    const int64_t fileSize = file.Size();

    CPngRead r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!r.png) return true;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return true;
    png_set_read_fn(r.png, &file, ReadData);
    // Sides beyond the limit make png_read_info fail, before any pixels are allocated.
    png_set_user_limits(r.png, kMaxSurfaceSide, kMaxSurfaceSide);

    PIXEL_BITS bits = PIXEL_BITS_32;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    // Errors down to png_read_update_info land here. Create no object with a destructor in
    // between, as the jump would skip it.
    if (setjmp(png_jmpbuf(r.png))) return true;
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return true;
        // Samples are scaled to the full range: a 1-bit 1 becomes 255.
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
        bits = PIXEL_BITS_8;
        break;
    case PNG_COLOR_TYPE_RGB:
        if (depth != 8 && depth != 16) return true;
        bits = PIXEL_BITS_24;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(r.png);
        // A palette picture has alpha only through a tRNS chunk; without one it becomes 24-bit.
        if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(r.png);
            bits = PIXEL_BITS_32;
        } else {
            bits = PIXEL_BITS_24;
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // The grey value is repeated in three colour bytes, which makes four with the alpha.
        png_set_gray_to_rgb(r.png);
        bits = PIXEL_BITS_32;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (depth != 8 && depth != 16) return true;
        bits = PIXEL_BITS_32;
        break;
    default: return true;
    }
    if (bits == PIXEL_BITS_24) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    if (depth == 16) png_set_strip_16(r.png);
    if (bits != PIXEL_BITS_8) png_set_bgr(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);

    const uint64_t bpp = bits == PIXEL_BITS_8 ? 1 : 4;
    // libpng writes whole rows into the surface's lines, so a row of another size must not get
    // through: 10 RGB pixels have to give 40 bytes.
    if (png_get_rowbytes(r.png, r.info) != bpp * width) return true;
    // A 100-byte file may claim 100 * 1100 + 65536 = 175536 bytes: 209 x 209 pixels of four bytes
    // pass, 210 x 210 do not.
    if (fileSize < 0 || uint64_t(width) * height * bpp > uint64_t(fileSize) * kMaxInflateRatio + 65536) return true;
    // Comes after all header checks, so a file refused by them leaves the surface as it was.
    if (surface.Init(int(width), int(height), bits, 0)) return true;

    surface.Lock();
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = surface.GetLine(int(y));
    const bool failed = height > 0 && (rows[0] == nullptr || DecodeRows(r.png, r.info, rows.data()));
    if (failed) {
        surface.Unlock();
        return true;
    }
    surface.Update();
    surface.Unlock();
    return false;
}

namespace {
bool EncodeRows(png_structp png, png_infop info, ISurface& surface, int colorType, PIXEL_BITS bits, int level) {
    if (setjmp(png_jmpbuf(png))) return true;
    png_set_IHDR(png, info, png_uint_32(surface.GetWidth()), png_uint_32(surface.GetHeight()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    if (bits != PIXEL_BITS_8) png_set_bgr(png);
    // When writing, the filler setting drops the fourth byte of each pixel, so four bytes in
    // memory go out as three.
    if (bits == PIXEL_BITS_24) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < surface.GetHeight(); ++y) png_write_row(png, surface.GetLine(y));
    png_write_end(png, nullptr);
    return false;
}
}  // namespace

// Appends to out without clearing it; a save that fails midway can leave part of a picture there.
bool CPng::Save(ISurface& surface, std::vector<uint8_t>& out, int level) {
    const PIXEL_BITS bits = surface.GetPixelBits();
    const int colorType = bits == PIXEL_BITS_8    ? PNG_COLOR_TYPE_GRAY
                          : bits == PIXEL_BITS_24 ? PNG_COLOR_TYPE_RGB
                                                  : PNG_COLOR_TYPE_RGB_ALPHA;
    if (surface.GetWidth() <= 0 || surface.GetHeight() <= 0) return true;
    CPngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!w.png) return true;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return true;
    png_set_write_fn(w.png, &out, WriteData, FlushData);
    surface.Lock();
    const bool failed = surface.GetLine(0) == nullptr ||
                        EncodeRows(w.png, w.info, surface, colorType, bits, level < -1 || level > 9 ? -1 : level);
    surface.Unlock();
    return failed;
}

bool CaptureToPng(IGraphicRenderer& renderer, std::vector<uint8_t>& out, int level) {
    CSurface shot;
    // Capture returns no result to test; Save refuses a shot that has no size or no rows.
    renderer.Capture(shot);
    return CPng::Save(shot, out, level);
}

}  // namespace velmora
