// Fitting the game picture into the window: one uniform zoom, a centring
// offset, and the bars (side areas) beside or above and below the picture.
#pragma once

#include "graphics/matrix2d.h"
#include "graphics/surface.h"

namespace velmora {

struct SStageLayout {
    enum Fit { EXACT, WIDTH, HEIGHT, BOTH };
    Fit fit = EXACT;
    float scale = 1.0f;
    float sideX = 0.0f;
    float sideY = 0.0f;
    CMatrix2D screen;                    // game coordinates to client pixels
    bool sideAreas = false;              // bars are shown
    int barWidth = 0, barHeight = 0;     // the side-area surface (when bars are made)
    bool makeBars = false;               // the side-area surface is re-made
    int secondBarX = 0, secondBarY = 0;  // side-area layer B; layer A stays at 0, 0
    float inputScale = 1.0f;
};

// client: the window's client size; game: the logical size. A size of 0 in
// either gives the identity layout.
SStageLayout ComputeStageLayout(int clientWidth, int clientHeight, int gameWidth, int gameHeight, bool sideCut);

// Tiles picture into surface from its top-left corner, row bytes copied as
// they are; a grey picture is widened to opaque grey pixels.
void TileSidePicture(ISurface& picture, ISurface& surface);

// The rule transition's mask: 255 where the rule value has been passed by
// threshold - vague, 0 beyond threshold + vague, a ramp between.
void ComputeRuleMask(ISurface& rule, ISurface& mask, int threshold, int vague);

}  // namespace velmora
