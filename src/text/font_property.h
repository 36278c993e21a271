// The text settings of a message layer: where the text goes, how its
// characters look and how lines are aligned, with the script parameter that
// sets each and the field id under which a saved game keeps it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "file/archive.h"
#include "script/tag_params.h"

namespace velmora {

class CFontProperty : public ISerializable {
public:
    // The default face is spelled in the script encoding.
    explicit CFontProperty(int encoding = 2);

    int left = 0;
    int top = 0;
    int width = 640;
    int height = 480;
    int entireAnchorX = 0;
    int entireAnchorY = 0;
    bool anchorCenter = true;
    int entireAlpha = 255;
    // 16.16 fixed point.
    int entireXScale = 0x10000;
    int entireYScale = 0x10000;
    int entireRotate = 0;
    int layerMode = 0;
    bool visible = true;
    int alpha = 255;
    int xScale = 0x10000;
    int yScale = 0x10000;
    int rotate = 0;
    std::string face;
    std::string rubyFace;
    uint8_t size = 24;
    uint8_t rubySize = 8;
    int spaceTop = 0;
    int spaceMiddle = 0;
    int spaceBottom = 0;
    int kerning = 0;
    int rubyKerning = 0;
    // 0xRRGGBB.
    uint32_t color = 0xFFFFFF;
    uint32_t shadowColor = 0;
    uint32_t outlineColor = 0;
    // 0 left, 1 center, 2 right, 3 equalize.
    int align = 0;
    // font_style bits.
    int style = 0;
    bool vertical = false;
    bool hung = true;

    // Takes the parameters of `font` and `fontdefault` that are present;
    // unknown words of layermode, align and style change nothing.
    void Apply(const CTagParams& params);
    // "font,left,0,top,0,..." as the `var` functions report it.
    std::string ToText() const;
    // Extra height of a line for the shadow and outline styles.
    int EffectHeight() const;

    // Keeps every number within +-2^20, so that sums of sizes and spaces
    // from scripts or saved files cannot overflow.
    void Clamp();

    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;

private:
    template <class Self, class Fields>
    static void VisitFields(Self& self, Fields& field);
};

}  // namespace velmora
