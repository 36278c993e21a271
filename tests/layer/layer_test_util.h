// A memory render target, pictures, and image layers and tree nodes drawn
// into it.
#pragma once

#include <memory>

#include "graphics/soft/soft_renderer.h"
#include "layer/layer.h"
#include "layer/velmora_layer.h"

namespace velmora::test {

struct CTarget {
    std::shared_ptr<CNullRenderer> renderer = std::make_shared<CNullRenderer>();
    std::shared_ptr<CSurface> screen = std::make_shared<CSurface>();

    CTarget(int w, int h, uint32_t fill = 0xFF000000) {
        screen->Init(w, h, PIXEL_BITS_32, SURFACE_RENDER_TARGET);
        screen->Fill(fill);
        renderer->SetRenderTarget(screen);
    }
    uint32_t At(int x, int y) { return uint32_t(screen->GetPixel(CPoint(x, y))); }
};

// A w x h surface whose pixel (x, y) is Pattern(x, y) (alpha 0xFF unless set).
inline uint32_t Pattern(int x, int y) {
    return 0xFF000000u | uint32_t((x * 37 + 11) << 16 | (y * 53 + 7) << 8 | (x * y * 9 + 3));
}

inline std::shared_ptr<CSurface> MakeSurface(int w, int h, PIXEL_BITS bits = PIXEL_BITS_24) {
    auto s = std::make_shared<CSurface>();
    s->Init(w, h, bits, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(s->GetLine(y))[x] = Pattern(x, y);
    return s;
}

inline void SetPixel(ISurface& s, int x, int y, uint32_t v) { reinterpret_cast<uint32_t*>(s.GetLine(y))[x] = v; }

// A w x h surface of one colour.
inline std::shared_ptr<CSurface> Solid(int w, int h, uint32_t colour, PIXEL_BITS bits = PIXEL_BITS_24) {
    auto s = std::make_shared<CSurface>();
    s->Init(w, h, bits, 0);
    s->Fill(colour);
    return s;
}

// An image layer of s at (x, y) that draws into t.
inline std::shared_ptr<CLayer> MakeLayer(CTarget& t, std::shared_ptr<ISurface> s, int x = 0, int y = 0) {
    auto l = std::make_shared<CLayer>(t.renderer);
    l->SetSurface(std::move(s));
    l->SetX(x);
    l->SetY(y);
    return l;
}

// The same layer as a node of the layer tree.
inline std::shared_ptr<CVelmoraLayer> ImageNode(CTarget& t, std::shared_ptr<ISurface> s, int x = 0, int y = 0) {
    std::shared_ptr<ILayer> layer = MakeLayer(t, std::move(s), x, y);
    return std::make_shared<CVelmoraLayer>(nullptr, std::move(layer));
}

}  // namespace velmora::test
