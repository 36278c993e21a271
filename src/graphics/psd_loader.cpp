/*
 * Decodes 8-bit RGB Photoshop files held whole in memory, either the merged image into one surface
 * or each layer record into a layer with its own surface. Parsing goes through CReader, a
 * bounds-checked cursor, and the reading functions return true on failure so that calls chain with
 * ||. Pixel data is walked twice: a copy of the reader first checks the planes with no target, and
 * the surface is initialised and filled only if that succeeds. FinishAlpha must then run on the
 * filled surface, before Update and Unlock.
 */
#include "graphics/psd_loader.h"

#include <cstring>

namespace velmora {

namespace {

// Big-endian reads that fail instead of running past the data.
class CReader {
public:
    // Keeps only the pointer, so the buffer must outlive the reader. Copying a reader copies just
    // the position, which is what the probe passes below rely on.
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Skip(uint64_t n) {
        // m_pos never exceeds m_size, so the subtraction cannot wrap; testing m_pos + n instead
        // could overflow for a huge n.
        if (n > m_size - m_pos) return Fail();
        m_pos += size_t(n);
        return false;
    }
    bool Bytes(const uint8_t*& out, uint64_t n) {
        if (n > m_size - m_pos) return Fail();
        out = m_data + m_pos;
        m_pos += size_t(n);
        return false;
    }
    bool U8(uint32_t& v) { return Number(v, 1); }
    bool U16(uint32_t& v) { return Number(v, 2); }
    bool U32(uint32_t& v) { return Number(v, 4); }
    bool S16(int& v) {
        uint32_t u;
        if (U16(u)) return true;
        // The narrowing restores the sign: 0xFFFF becomes -1, the id of the transparency channel.
        v = int(int16_t(u));
        return false;
    }
    bool S32(int& v) {
        uint32_t u;
        if (U32(u)) return true;
        v = int(int32_t(u));
        return false;
    }
    // Consumes the four bytes even when they differ, unlike Peek. The short circuit keeps p from
    // being used when the read failed.
    bool Tag(const char* tag) {
        const uint8_t* p;
        return Bytes(p, 4) || std::memcmp(p, tag, 4) != 0;
    }
    bool Peek(const char* tag) const { return m_size - m_pos >= 4 && std::memcmp(m_data + m_pos, tag, 4) == 0; }
    bool SkipBlock() {
        uint32_t n;
        return U32(n) || Skip(n);
    }
    size_t Left() const { return m_size - m_pos; }
    const uint8_t* Here() const { return m_data + m_pos; }

private:
    // Moves to the end, so later reads of one byte or more fail too.
    bool Fail() {
        m_pos = m_size;
        return true;
    }
    bool Number(uint32_t& v, int bytes) {
        const uint8_t* p;
        if (Bytes(p, uint64_t(bytes))) return true;
        v = 0;
        // Most significant byte first: 01 2C gives 0x012C, or 300.
        for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
        return false;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Where channel n goes in a four-byte pixel; -1 for channels with no place.
int ChannelByte(int id) { return id < 0 ? 3 : id <= 2 ? 2 - id : -1; }

// Decodes one run-length row of count bytes into width pixels at dst (every
// 4th byte), or discards it when dst is null. A row that overruns its width
// or its bytes is rejected.
bool DecodeRleRow(const uint8_t* src, size_t count, uint8_t* dst, int width) {
    size_t in = 0;
    int out = 0;
    while (in < count) {
        const uint32_t h = src[in++];
        // 128 is PackBits' no-op; some writers pad rows with it.
        if (h == 128) continue;
        // A header of 0 to 127 is followed by h + 1 literal bytes, so 2 copies three.
        if (h < 128) {
            const size_t n = h + 1;
            if (n > count - in || int(n) > width - out) return true;
            if (dst)
                for (size_t i = 0; i < n; ++i) dst[size_t(out + int(i)) * 4] = src[in + i];
            in += n;
            out += int(n);
        } else {
            // A header of 129 to 255 repeats the next byte 257 - h times: 129 gives 128 copies,
            // 255 gives 2.
            const int n = 257 - int(h);
            if (in >= count || n > width - out) return true;
            const uint8_t v = src[in++];
            if (dst)
                for (int i = 0; i < n; ++i) dst[size_t(out + i) * 4] = v;
            out += n;
        }
    }
    return false;
}

// Reads one channel plane of width x height (the surface's size) into byte
// `slot` of surface pixels (slot -1: read and drop): run-length rows with
// their byte counts in counts, or raw when counts is null.
bool ReadPlane(CReader& in, const uint8_t* counts, ISurface* surface, int slot, int width, int height) {
    if (!counts) {
        const uint8_t* p;
        // Raw planes have no row padding. The product is taken in 64 bits so that it cannot
        // overflow before the bounds check.
        if (in.Bytes(p, uint64_t(width) * uint64_t(height))) return true;
        if (surface && slot >= 0) CopyPlaneToChannel(p, *surface, slot);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const size_t count = (size_t(counts[y * 2]) << 8) | counts[y * 2 + 1];
        // Every 128 pixels take at least two bytes: a shorter row cannot
        // fill its width.
        if (count < 2 * ((size_t(width) + 127) / 128)) return true;
        const uint8_t* row;
        if (in.Bytes(row, count)) return true;
        // Points at the wanted byte of the first pixel; DecodeRleRow then steps four bytes at a
        // time and leaves the other channels alone.
        uint8_t* dst = surface && slot >= 0 ? surface->GetLine(y) + slot : nullptr;
        if (DecodeRleRow(row, count, dst, width)) return true;
    }
    return false;
}

// Undoes the blend with white of semi-transparent pixels, then makes an image
// without any alpha opaque.
void FinishAlpha(ISurface& surface, bool hasAlpha, bool matte) {
    const int w = surface.GetWidth(), h = surface.GetHeight();
    bool anyAlpha = false;
    // Without an alpha channel this loop is skipped, anyAlpha stays false and the second loop sets
    // every pixel to 255.
    for (int y = 0; y < h && hasAlpha; ++y) {
        uint8_t* p = surface.GetLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const int a = p[3];
            if (a != 0) anyAlpha = true;
            // Alpha 0 would divide by zero, and 255 has no white mixed in.
            if (!matte || a == 0 || a == 255) continue;
            for (int c = 0; c < 3; ++c) {
                // Scales the distance from white back up by 256 / a. With a = 128, 200 becomes
                // -110 + 255 = 145, while 100 becomes -310 + 255 = -55 and is clamped to 0.
                int v = ((int(p[c]) - 255) * 256) / a + 255;
                p[c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    if (anyAlpha) return;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = surface.GetLine(y);
        for (int x = 0; x < w; ++x) p[size_t(x) * 4 + 3] = 255;
    }
}

// After ReadHeader succeeds, width and height lie between 0 and kMaxSurfaceSide; the channel count
// is passed on as read and is checked by Load.
struct CHeader {
    int channels = 0;
    int width = 0;
    int height = 0;
};

bool ReadHeader(CReader& in, CHeader& header) {
    uint32_t channels, height, width, depth, mode;
    // The file stores height before width.
    if (in.Tag("8BPS") || in.Skip(8) || in.U16(channels) || in.U32(height) || in.U32(width) || in.U16(depth) ||
        in.U16(mode))
        return true;
    // Mode 3 is RGB; other colour modes and depths are refused.
    if (depth != 8 || mode != 3) return true;
    // Compared while still unsigned, so 0xFFFFFFFF is rejected here instead of turning into -1 in
    // the int fields.
    if (width > uint32_t(kMaxSurfaceSide) || height > uint32_t(kMaxSurfaceSide)) return true;
    header.channels = int(channels);
    header.width = int(width);
    header.height = int(height);
    // Leaves the reader at the layer and mask section, which Load skips as one block and
    // LoadLayers parses.
    return in.SkipBlock() || in.SkipBlock();  // colour mode data, image resources
}

}  // namespace

void CPsdLoader::GetExtensions(std::vector<std::string>& extensions) const { extensions = {"psd", "PSD"}; }

bool CPsdLoader::Load(ISurface& surface, CFile& file) {
    std::vector<uint8_t> data;
    if (ReadWholeFile(file, data)) return true;
    CReader in(data.data(), data.size());
    CHeader header;
    uint32_t compression;
    // The merged image follows the layer section and has one compression word for all its planes:
    // 0 for raw, 1 for run-length rows.
    if (ReadHeader(in, header) || in.SkipBlock() || in.U16(compression)) return true;
    if (header.channels != 3 && header.channels != 4) return true;
    if (compression > 1) return true;
    const int w = header.width, h = header.height, channels = header.channels;
    // With surface null the planes are only checked against the data.
    auto readPlanes = [&](CReader& r, ISurface* target) {
        const uint8_t* counts = nullptr;
        // The row byte counts of all planes stand together before the first plane. With 4 channels
        // and 100 rows that is 800 bytes, and the counts of plane c start at c * 200.
        if (compression == 1 && r.Bytes(counts, uint64_t(channels) * uint64_t(h) * 2)) return true;
        for (int c = 0; c < channels; ++c) {
            const uint8_t* rows = counts ? counts + size_t(c) * size_t(h) * 2 : nullptr;
            // The fourth plane is the alpha, so it is passed as id -1 and lands in byte 3; planes
            // 0, 1 and 2 go to bytes 2, 1 and 0.
            if (ReadPlane(r, rows, target, ChannelByte(c == 3 ? -1 : c), w, h)) return true;
        }
        return false;
    };
    // A header that lies about the size fails before the pixels are made.
    CReader probe = in;
    // Only the copy advances, so in still stands at the first plane for the second pass.
    if (readPlanes(probe, nullptr)) return true;
    if (surface.Init(w, h, channels == 3 ? PIXEL_BITS_24 : PIXEL_BITS_32, 0)) return true;
    surface.Lock();
    // An image with no area is a success: the surface has been initialised and there is nothing to
    // decode.
    const bool failed = w > 0 && h > 0 && readPlanes(in, &surface);
    if (!failed && w > 0 && h > 0) {
        FinishAlpha(surface, channels == 4, m_matte);
        surface.Update();
    }
    surface.Unlock();
    return failed;
}

// Works in two passes because the file stores all layer records first and the channel data of all
// layers after them, in the same order. width and height are set as soon as the header is read,
// even if a later step fails.
bool CPsdLoader::LoadLayers(LayerRecords& records, int& width, int& height, CFile& file, ILayerFactory& layerFactory,
                            ISurfaceFactory& surfaceFactory) {
    records.clear();
    std::vector<uint8_t> data;
    if (ReadWholeFile(file, data)) return true;
    CReader in(data.data(), data.size());
    CHeader header;
    uint32_t layerAndMask, layerInfo;
    int count;
    if (ReadHeader(in, header) || in.U32(layerAndMask) || in.U32(layerInfo) || in.S16(count)) return true;
    width = header.width;
    height = header.height;
    // A negative count is a format flag about the merged image's alpha; its magnitude is still the
    // number of layers.
    count = count < 0 ? -count : count;

    // What the second pass needs to decode a layer: the channel ids in file order and the size of
    // every plane. The size stays 0 x 0 for an empty rectangle.
    struct CRecord {
        std::shared_ptr<ISurface> surface;
        std::vector<int> channelIds;
        int width = 0;
        int height = 0;
        PIXEL_BITS bits = PIXEL_BITS_32;
    };
    std::vector<CRecord> layers;
    auto fail = [&] {
        records.clear();
        return true;
    };
    for (int i = 0; i < count; ++i) {
        CRecord rec;
        std::shared_ptr<ILayer> layer = layerFactory.CreateLayer();
        rec.surface = surfaceFactory.CreateSurface();
        if (!layer || !rec.surface) return fail();
        layer->SetSurface(rec.surface);
        int top, left, bottom, right;
        uint32_t channels;
        if (in.S32(top) || in.S32(left) || in.S32(bottom) || in.S32(right) || in.U16(channels)) return fail();
        layer->SetX(left);
        layer->SetY(top);
        // The edges are arbitrary 32-bit values, so their difference may not fit an int.
        const int64_t lw = int64_t(right) - left, lh = int64_t(bottom) - top;
        if (lw > 0 && lh > 0) {
            if (lw > kMaxSurfaceSide || lh > kMaxSurfaceSide) return fail();
            rec.width = int(lw);
            rec.height = int(lh);
            rec.bits = channels == 3 ? PIXEL_BITS_24 : PIXEL_BITS_32;
        }
        for (uint32_t c = 0; c < channels; ++c) {
            int id;
            if (in.S16(id) || in.Skip(4)) return fail();
            // Id -2 is the user mask, whose plane has a rectangle of its own. readChannels takes
            // the layer's size for every plane, so such a file is rejected.
            if (id == -2) return fail();
            rec.channelIds.push_back(id);
        }
        const uint8_t* key;
        uint32_t opacity;
        // The seven bytes after the opacity are clipping, flags, a filler and the length of the
        // extra data.
        if (in.Skip(4) || in.Bytes(key, 4) || in.U8(opacity) || in.Skip(7)) return fail();
        // Any other blend key leaves the mode the layer had from the factory.
        if (std::memcmp(key, "scrn", 4) == 0)
            layer->SetLayerMode(LAYER_MODE_SCREEN);
        else if (std::memcmp(key, "mul ", 4) == 0)
            layer->SetLayerMode(LAYER_MODE_MULTIPLY);
        layer->SetAlpha(int(opacity));
        uint32_t nameLength;
        const uint8_t* name;
        if (in.SkipBlock() || in.SkipBlock() || in.U8(nameLength) || in.Bytes(name, nameLength)) return fail();
        // The length byte and the name together are padded to a multiple of four: a 5-character
        // name takes 8 bytes, so 2 are skipped.
        const uint32_t padded = (nameLength + 1 + 3) / 4 * 4;
        if (in.Skip(padded - nameLength - 1)) return fail();
        // Tagged blocks run until the next four bytes are not this signature; each has 8 bytes of
        // signature and key before its length.
        while (in.Peek("8BIM")) {
            if (in.Skip(8) || in.SkipBlock()) return fail();
        }
        records.emplace_back(std::string(reinterpret_cast<const char*>(name), nameLength), layer);
        // The surface is shared with the layer already in records, so filling it in the second
        // pass fills that layer.
        layers.push_back(std::move(rec));
    }
    // With surface null the channels are only checked against the data.
    auto readChannels = [](CReader& r, const CRecord& rec, ISurface* surface) {
        for (int id : rec.channelIds) {
            uint32_t compression;
            const uint8_t* counts = nullptr;
            // Here each channel has its own compression word and row counts, unlike the merged
            // image.
            if (r.U16(compression) || compression > 1) return true;
            if (compression == 1 && r.Bytes(counts, uint64_t(rec.height) * 2)) return true;
            if (ReadPlane(r, counts, surface, ChannelByte(id), rec.width, rec.height)) return true;
        }
        return false;
    };
    // All layers together stay within the bytes of one largest surface.
    const uint64_t budget = uint64_t(kMaxSurfaceSide) * kMaxSurfaceSide * 4;
    uint64_t used = 0;
    for (CRecord& rec : layers) {
        CReader probe = in;
        if (readChannels(probe, rec, nullptr)) return fail();
        // Width 0 implies height 0, so the planes hold nothing but their compression words. Taking
        // over the probe's position steps past them, and the surface is never initialised.
        if (rec.width == 0) {
            in = probe;
            continue;
        }
        // Counted at four bytes a pixel for either format, and before Init, so the limit stops the
        // load ahead of the next surface.
        used += uint64_t(rec.width) * uint64_t(rec.height) * 4;
        if (used > budget || rec.surface->Init(rec.width, rec.height, rec.bits, 0)) return fail();
        ISurface& surface = *rec.surface;
        surface.Lock();
        const bool failed = readChannels(in, rec, &surface);
        if (!failed) {
            FinishAlpha(surface, surface.GetPixelBits() == PIXEL_BITS_32, m_matte);
            surface.Update();
        }
        // Unlocks on both paths, before a failure returns.
        surface.Unlock();
        if (failed) return fail();
    }
    return false;
}

}  // namespace velmora
