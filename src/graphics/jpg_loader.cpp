#include "graphics/jpg_loader.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace velmora {

namespace {

constexpr long kMaxDecoderMemory = 512L << 20;
// Huffman-coded data needs at least a bit per 8x8 block and component
// (plus an end of block in a baseline file), so even a flat picture holds
// more than a byte per 512 pixels. A header that claims far more pixels than
// its file could hold is a bomb, refused before the pixels are made.
constexpr uint64_t kMaxPixelsPerByte = 1024;
constexpr uint64_t kFreePixels = uint64_t{1} << 20;

struct CErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<CErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// A stream that ends early decodes as grey in libjpeg; a cut file is a
// failed load here.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnError(cinfo);
}

struct CDecompress {
    jpeg_decompress_struct info{};
    CErrorManager err{};
    CDecompress() {
        info.err = jpeg_std_error(&err.base);
        err.base.error_exit = OnError;
        err.base.emit_message = OnMessage;
    }
    ~CDecompress() { jpeg_destroy_decompress(&info); }
};

void Configure(jpeg_decompress_struct& info) {
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.quantize_colors = FALSE;
    info.dither_mode = JDITHER_NONE;
    info.two_pass_quantize = FALSE;
}

bool ReadHeader(CDecompress& d, const uint8_t* data, size_t length) {
    jpeg_create_decompress(&d.info);
    // Progressive images keep every coefficient in memory; a header that
    // lies about the size must not reach gigabytes before the data runs out.
    d.info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return true;
    if (d.info.image_width > unsigned(kMaxSurfaceSide) || d.info.image_height > unsigned(kMaxSurfaceSide)) return true;
    if (uint64_t{d.info.image_width} * d.info.image_height > uint64_t{length} * kMaxPixelsPerByte + kFreePixels)
        return true;
    Configure(d.info);
    return false;
}

// Kept free of objects with destructors: libjpeg errors longjmp to here.
bool DecodeAlpha(const uint8_t* data, size_t length, std::vector<uint8_t>& buffer, size_t& pixels) {
    CDecompress d;
    if (setjmp(d.err.jump)) return true;
    if (ReadHeader(d, data, length)) return true;
    d.info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&d.info);
    const size_t w = d.info.output_width, h = d.info.output_height;
    if (buffer.size() < w * h) buffer.resize(w * h);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = buffer.data() + size_t(d.info.output_scanline) * w;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    pixels = w * h;
    return false;
}

bool DecodeMain(const uint8_t* data, size_t length, ISurface& surface, bool withAlpha) {
    CDecompress d;
    if (setjmp(d.err.jump)) return true;
    if (ReadHeader(d, data, length)) return true;
    PIXEL_BITS bits;
    if (d.info.num_components == 3) {
        d.info.out_color_space = JCS_EXT_BGRX;
        bits = withAlpha ? PIXEL_BITS_32 : PIXEL_BITS_24;
    } else if (d.info.num_components == 1 && !withAlpha) {
        d.info.out_color_space = JCS_GRAYSCALE;
        bits = PIXEL_BITS_8;
    } else {
        return true;
    }
    // Started before the surface is made: a progressive image reads all its
    // scans here, so a cut or lying file fails before the pixels exist.
    jpeg_start_decompress(&d.info);
    if (surface.Init(int(d.info.output_width), int(d.info.output_height), bits, 0)) return true;
    surface.Lock();
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = surface.GetLine(int(d.info.output_scanline));
        if (!row) break;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    if (d.info.output_scanline < d.info.output_height) return true;
    jpeg_finish_decompress(&d.info);
    return false;
}

}  // namespace

void CJpg::GetExtensions(std::vector<std::string>& extensions) const { extensions = {"jpg", "jpeg", "JPG", "JPEG"}; }

bool CJpg::Load(ISurface& surface, CFile& file) {
    std::vector<uint8_t> data;
    if (ReadWholeFile(file, data)) return true;
    return Decode(surface, data.data(), data.size(), nullptr, 0);
}

bool CJpg::Decode(ISurface& surface, const uint8_t* data, size_t length, const uint8_t* alpha, size_t alphaLength) {
    if (!data || length < 2 || data[0] != 0xFF || data[1] != 0xD8) return true;
    size_t alphaPixels = 0;
    const bool withAlpha = alpha != nullptr;
    if (withAlpha && DecodeAlpha(alpha, alphaLength, m_alpha, alphaPixels)) return true;
    if (DecodeMain(data, length, surface, withAlpha)) {
        surface.Unlock();
        return true;
    }
    if (withAlpha) {
        const int w = surface.GetWidth(), h = surface.GetHeight();
        if (alphaPixels < size_t(w) * size_t(h)) {
            surface.Unlock();
            return true;
        }
        CopyPlaneToChannel(m_alpha.data(), surface, 3);
    }
    surface.Update();
    surface.Unlock();
    return false;
}

}  // namespace velmora
