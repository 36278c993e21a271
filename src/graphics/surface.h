// Pixel rectangles. Four-byte pixels read as little-endian words are
// 0xAARRGGBB (bytes blue, green, red, alpha in memory).
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/geometry.h"

namespace velmora {

enum PIXEL_BITS : int {
    PIXEL_BITS_8 = 0,   // one coverage/alpha byte
    PIXEL_BITS_24 = 1,  // blue, green, red, ignored
    PIXEL_BITS_32 = 2,  // blue, green, red, alpha
};

// Creation flag: the renderer may draw into the surface.
constexpr int SURFACE_RENDER_TARGET = 1;

// Largest surface any loader or renderer will allocate, per side.
constexpr int kMaxSurfaceSide = 16384;

class ISurface : public ISize {
public:
    // True on failure (unknown pixel bits, bad size).
    [[nodiscard]] virtual bool Init(int width, int height, PIXEL_BITS bits, int flags) = 0;
    virtual PIXEL_BITS GetPixelBits() const = 0;
    virtual int GetBytesPerPixel() const = 0;
    virtual int GetPitch() const = 0;
    virtual int GetDataSize() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Ends a lock under which the pixels were only read: unlike Unlock, it
    // does not count as a change.
    virtual void UnlockRead() = 0;
    // Null when the surface has no pixels.
    virtual uint8_t* GetLine(int y) = 0;
    // -1 when the surface has no pixels.
    virtual int GetPixel(const CPoint& point) = 0;
    virtual void Fill(uint32_t value) = 0;
    virtual void Clear() = 0;
    // Called by loaders after writing pixels, before Unlock.
    virtual void Update() = 0;
    virtual void Updated() = 0;
    virtual int GetFlags() const = 0;
    // Moves on every possible write (Init, Fill, Clear, Update, Unlock), so
    // that whoever shows the pixels can tell they may be new.
    virtual uint64_t GetRevision() const = 0;
};

// The in-memory surface; rows are tightly packed.
class CSurface : public ISurface {
public:
    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    bool Init(int width, int height, PIXEL_BITS bits, int flags) override;
    PIXEL_BITS GetPixelBits() const override { return m_bits; }
    int GetBytesPerPixel() const override { return m_bits == PIXEL_BITS_8 ? 1 : 4; }
    int GetPitch() const override { return GetBytesPerPixel() * m_width; }
    int GetDataSize() const override { return GetBytesPerPixel() * m_width * m_height; }
    void Lock() override {}
    void Unlock() override { ++m_revision; }
    void UnlockRead() override {}
    uint8_t* GetLine(int y) override;
    int GetPixel(const CPoint& point) override;
    void Fill(uint32_t value) override;
    void Clear() override;
    void Update() override { ++m_revision; }
    void Updated() override {}
    int GetFlags() const override { return m_flags; }
    uint64_t GetRevision() const override { return m_revision; }

    const uint8_t* Data() const { return m_pixels.get(); }
    uint8_t* Data() { return m_pixels.get(); }

private:
    std::unique_ptr<uint8_t[]> m_pixels;
    int m_width = 0;
    int m_height = 0;
    PIXEL_BITS m_bits = PIXEL_BITS_32;
    int m_flags = 0;
    uint64_t m_revision = 0;
};

// Writes plane, width x height bytes row after row, into byte `channel` of
// every four-byte pixel of surface (a decoded alpha or colour plane).
void CopyPlaneToChannel(const uint8_t* plane, ISurface& surface, int channel);

class ISurfaceFactory {
public:
    virtual ~ISurfaceFactory() = default;
    virtual std::shared_ptr<ISurface> CreateSurface() = 0;
};

class CSurfaceFactory : public ISurfaceFactory {
public:
    std::shared_ptr<ISurface> CreateSurface() override { return std::make_shared<CSurface>(); }
};

}  // namespace velmora
