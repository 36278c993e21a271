// Pieces the engine-drawn widgets are made of: plain coloured rectangles
// and text layers set up for one line of text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "graphics/display_object.h"
#include "text/text_layer.h"

namespace velmora {

// What the text field and the dialog draw with.
struct SWidgetServices {
    ILayerFactory* layers = nullptr;
    ISurfaceFactory* surfaces = nullptr;
    // A text layer on the game's fonts in the script's encoding.
    std::function<std::shared_ptr<CTextLayer>()> makeText;
    int encoding = 0;
};

// A w x h rectangle of one 0xAARRGGBB colour at (x, y); null when it
// cannot be made.
std::shared_ptr<ILayer> MakeRectangle(const SWidgetServices& services, int x, int y, int w, int h, uint32_t colour);

// A text layer over the rectangle (x, y, w, h) writing size-pixel text in
// colour; align 0 left, 1 centred. Null when it cannot be made. Its top is
// y until CentreLine.
std::shared_ptr<CTextLayer> MakeTextLine(const SWidgetServices& services, int x, int y, int w, int h, int size,
                                         uint32_t colour, int align);

// Replaces the layer's text by text (script encoding), shown at once.
void ShowText(CTextLayer& layer, std::string_view text);
// Moves a one-line text layer so that its text is centred in the rows
// [y, y + h).
void CentreLine(CTextLayer& layer, int y, int h);

}  // namespace velmora
