/*
 * Builds the rectangles and the one-line text layers that widgets are put together from. A line
 * takes three steps: MakeTextLine sets font and place, text is added, and CentreLine moves the
 * layer, since the height is not known before there is text. The two makers return null on
 * failure, which callers have to test.
 */
#include "ui/widget_drawing.h"

#include <algorithm>

namespace velmora {

std::shared_ptr<ILayer> MakeRectangle(const SWidgetServices& services, int x, int y, int w, int h, uint32_t colour) {
    if (!services.layers || !services.surfaces || w <= 0 || h <= 0) return nullptr;
    std::shared_ptr<ISurface> surface = services.surfaces->CreateSurface();
    std::shared_ptr<ILayer> layer = services.layers->CreateLayer();
    // Opaque pixels copy exactly; an alpha channel would blend them.
    if (!surface || !layer || surface->Init(w, h, PIXEL_BITS_24, 0)) return nullptr;
    surface->Lock();
    surface->Fill(colour);
    surface->Unlock();
    layer->SetSurface(surface);
    layer->SetX(x);
    layer->SetY(y);
    return layer;
}

std::shared_ptr<CTextLayer> MakeTextLine(const SWidgetServices& services, int x, int y, int w, int h, int size,
                                         uint32_t colour, int align) {
    if (!services.makeText || w <= 0 || h <= 0) return nullptr;
    std::shared_ptr<CTextLayer> layer = services.makeText();
    if (!layer) return nullptr;
    CFontProperty property = layer->GetFontProperty();
    // The size is stored in one byte, so 300 becomes 255 instead of wrapping round to 44.
    property.size = static_cast<uint8_t>(std::clamp(size, 6, 255));
    property.left = x;
    property.top = y;
    property.width = w;
    // Room for a line of any font's height; CentreLine places it.
    property.height = std::max(h, size) * 4;
    property.color = colour;
    property.align = align;
    property.spaceTop = property.spaceMiddle = property.spaceBottom = 0;
    property.style = 0;
    layer->SetFontProperty(property);
    return layer;
}

void ShowText(CTextLayer& layer, std::string_view text) {
    layer.ClearPage();
    if (!text.empty()) layer.AddText(text);
    layer.FinishShow();
}

void CentreLine(CTextLayer& layer, int y, int h) {
    const int height = layer.GetTextHeight();
    // Without a measured height the top stays where it was.
    if (height <= 0) return;
    CFontProperty property = layer.GetFontProperty();
    // With y 100 and h 30, a height of 20 gives top 105; a height of 40 gives 95, sticking out
    // equally above and below.
    property.top = y + (h - height) / 2;
    layer.SetFontProperty(property);
}

}  // namespace velmora
