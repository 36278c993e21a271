/*
 * Allocates, reads and fills pixel rectangles in memory. Init drops the old buffer before it
 * checks anything and returns true on failure; the other methods work on the block it leaves and
 * allow for there being none. Init, Fill and Clear move m_revision on even when no pixel changes.
 */
#include "graphics/surface.h"

#include <cstring>
#include <new>

#include "base/log.h"

namespace velmora {

bool CSurface::Init(int width, int height, PIXEL_BITS bits, int flags) {
    ++m_revision;
    m_pixels.reset();
    m_width = m_height = 0;
    if (bits != PIXEL_BITS_8 && bits != PIXEL_BITS_24 && bits != PIXEL_BITS_32) return true;
    if (width < 0 || height < 0) return true;
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        // Said here: the caller's message would only blame the file.
        Log(1, "a picture of %d x %d pixels is larger than %d a side", width, height, kMaxSurfaceSide);
        return true;
    }
    // Set before the size is computed, since GetBytesPerPixel reads m_bits. The largest case,
    // 16384 x 16384 x 4 = 1073741824 bytes, still fits the int of GetDataSize.
    m_bits = bits;
    m_flags = flags;
    const size_t bytes = size_t(width) * size_t(height) * size_t(GetBytesPerPixel());
    if (bytes > 0) {
        m_pixels.reset(new (std::nothrow) uint8_t[bytes]);
        if (!m_pixels) {
            Log(1, "not enough memory for a picture of %d x %d pixels (%zu bytes)", width, height, bytes);
            return true;
        }
    }
    // Stored only once the buffer exists, so a failed Init leaves a 0 x 0 surface.
    m_width = width;
    m_height = height;
    return false;
}

uint8_t* CSurface::GetLine(int y) {
    if (!m_pixels) return nullptr;
    return m_pixels.get() + size_t(y) * size_t(GetPitch());
}

int CSurface::GetPixel(const CPoint& point) {
    if (!m_pixels) return -1;
    if (point.GetX() < 0 || point.GetY() < 0 || point.GetX() >= m_width || point.GetY() >= m_height) return -1;
    const uint8_t* p = GetLine(point.GetY()) + size_t(point.GetX()) * GetBytesPerPixel();
    // Zeroed first because an 8-bit pixel copies just one byte: 0x80 reads back as 128.
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(GetBytesPerPixel()));
    return int(v);
}

void CSurface::Fill(uint32_t value) {
    ++m_revision;
    if (!m_pixels) return;
    const size_t count = size_t(m_width) * size_t(m_height);
    if (m_bits == PIXEL_BITS_8) {
        std::memset(m_pixels.get(), int(value & 0xFF), count);
        return;
    }
    uint32_t* p = reinterpret_cast<uint32_t*>(m_pixels.get());
    for (size_t i = 0; i < count; ++i) p[i] = value;
}

void CSurface::Clear() {
    ++m_revision;
    if (m_pixels) std::memset(m_pixels.get(), 0, size_t(GetDataSize()));
}

void CopyPlaneToChannel(const uint8_t* plane, ISurface& surface, int channel) {
    const int w = surface.GetWidth(), h = surface.GetHeight();
    for (int y = 0; y < h; ++y) {
        // Asking for each line anew lets the surface's pitch differ from the width of the packed
        // plane.
        uint8_t* p = surface.GetLine(y) + channel;
        for (int x = 0; x < w; ++x, p += 4) *p = *plane++;
    }
}

}  // namespace velmora
