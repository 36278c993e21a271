/*
 * Fits the game picture into the window and builds the pixels that go with it: the tiled picture
 * for the side areas and the mask of a rule transition. Nothing is kept between calls; results go
 * into the returned layout or the surface passed in. A layout carries the forward mapping in
 * screen and the reverse zoom in inputScale, so the two must change together.
 */
#include "stage/stage_layout.h"

#include <algorithm>
#include <cmath>

#include "graphics/surface_tile.h"

namespace velmora {

SStageLayout ComputeStageLayout(int clientWidth, int clientHeight, int gameWidth, int gameHeight, bool sideCut) {
    SStageLayout layout;
    if (clientWidth <= 0 || clientHeight <= 0 || gameWidth <= 0 || gameHeight <= 0) return layout;
    const float W = float(clientWidth), H = float(clientHeight);
    const float rx = W / float(gameWidth), ry = H / float(gameHeight);
    if (rx == 1.0f && ry == 1.0f) return layout;

    // Without sideCut the smaller ratio wins and the whole picture stays visible; with it the
    // larger wins, the offset turns negative and the edges are cut. Client 1920x1200 with game
    // 1280x720 gives rx 1.5 and ry 1.67: scale 1.5, sideY 60, bars 60 high, the second at y 1140.
    if ((!sideCut && rx < ry) || (sideCut && rx > ry)) {
        layout.fit = SStageLayout::WIDTH;
        layout.scale = rx;
        layout.sideY = (H - float(gameHeight) * rx) / 2.0f;
        layout.screen.Translate(0, layout.sideY);
        if (!sideCut) {
            layout.makeBars = true;
            layout.barWidth = clientWidth;
            layout.barHeight = int(std::floor(layout.sideY + 0.5f));
            layout.secondBarX = 0;
            layout.secondBarY = clientHeight - layout.barHeight;
        }
        layout.inputScale = float(gameWidth) / W;
    } else if ((!sideCut && rx > ry) || (sideCut && rx < ry)) {
        layout.fit = SStageLayout::HEIGHT;
        layout.scale = ry;
        layout.sideX = (W - float(gameWidth) * ry) / 2.0f;
        layout.screen.Translate(layout.sideX, 0);
        if (!sideCut) {
            layout.makeBars = true;
            layout.barWidth = int(std::floor(layout.sideX + 0.5f));
            layout.barHeight = clientHeight;
            layout.secondBarX = clientWidth - layout.barWidth;
            layout.secondBarY = 0;
        }
        layout.inputScale = float(gameHeight) / H;
    } else {
        layout.fit = SStageLayout::BOTH;
        layout.scale = ry;
        layout.inputScale = float(gameHeight) / H;
    }
    // sideX and sideY are already client pixels, so the translation is set before the zoom.
    layout.screen.Scale(layout.scale, layout.scale);
    layout.sideAreas = !sideCut && rx != ry;
    return layout;
}

void TileSidePicture(ISurface& picture, ISurface& surface) {
    if (surface.GetBytesPerPixel() != 4) return;
    TileSurface(picture, surface);
}

void ComputeRuleMask(ISurface& rule, ISurface& mask, int threshold, int vague) {
    const int w = std::min(rule.GetWidth(), mask.GetWidth());
    const int h = std::min(rule.GetHeight(), mask.GetHeight());
    if (rule.GetBytesPerPixel() != 1) return;
    const int lo = threshold - vague, hi = threshold + vague;
    // With threshold 100 and vague 20 the ramp runs from 80 to 120 at 6.4 per step, so a rule
    // value of 100 gives 128. With vague 0, lo equals hi and the ramp is never reached.
    const float scale = vague > 0 ? 256.0f / float(2 * vague) : 0.0f;
    const int step = mask.GetBytesPerPixel();
    // A 4-byte mask gets only its fourth byte written and keeps its colour; other formats get the
    // first byte of each pixel.
    const int offset = step == 4 ? 3 : 0;
    rule.Lock();
    mask.Lock();
    for (int y = 0; y < h; ++y) {
        const uint8_t* r = rule.GetLine(y);
        uint8_t* m = mask.GetLine(y);
        if (!r || !m) break;
        for (int x = 0; x < w; ++x) {
            const int v = r[x];
            int out = 0;
            if (v <= lo)
                out = 255;
            else if (v < hi)
                out = std::clamp(int(std::floor(float(hi - v) * scale)), 0, 255);
            m[x * step + offset] = uint8_t(out);
        }
    }
    mask.Update();
    mask.Unlock();
    rule.Unlock();
}

}  // namespace velmora
