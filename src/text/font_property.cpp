/*
 * Turns font settings into tag text and back, and saves and loads them in an archive. Apply
 * changes only the settings a tag names, so successive tags build on each other, while ToText
 * writes the whole state under the keys Apply reads. Save and Load share one field list. Apply and
 * Load both end in Clamp, so values from scripts and from archives end up within the same limits.
 */
#include "text/font_property.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "layer/velmora_layer.h"
#include "script/script_block.h"
#include "script/var_tag.h"
#include "text/font_renderer.h"

namespace velmora {

namespace {

// "ＭＳ ゴシック" in Shift_JIS, EUC-JP and UTF-8.
const char* DefaultFace(int encoding) {
    // The bytes must match the encoding mode, since the face is held in the script's encoding. Any
    // mode other than 0 and 1 gets the UTF-8 spelling.
    switch (encoding) {
    case 0: return "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
    case 1: return "\xa3\xcd\xa3\xd3 \xa5\xb4\xa5\xb7\xa5\xc3\xa5\xaf";
    default: return "\xef\xbc\xad\xef\xbc\xb3 \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf";
    }
}

// The values are not consecutive, so a mode is looked up by its value and never used as an index.
constexpr std::pair<std::string_view, int> kLayerModes[] = {{"normal", 0}, {"add", 1}, {"multiply", 2}, {"screen", 4}};
// The position in this list is the value of align, so "right" is 2; reordering the names would
// change what stored values mean.
constexpr std::string_view kAligns[] = {"left", "center", "right", "equalize"};
// The position is the bit number in style: "single" is 1, "bold" 8, "strikeout" 64. The order has
// to agree with the font_style constants, which are used on the same field.
constexpr std::string_view kStyleNames[] = {"single", "shadow", "outline", "bold", "italic", "underline", "strikeout"};

}  // namespace

// rubyFace copies face, so face must be declared before it in the class: members are initialised
// in declaration order.
CFontProperty::CFontProperty(int encoding) : face(DefaultFace(encoding)), rubyFace(face) {}

// The extra height adds up: 2 for a shadow, 4 for an outline, 6 for both.
int CFontProperty::EffectHeight() const {
    return ((style & font_style::kShadow) ? 2 : 0) + ((style & font_style::kOutline) ? 4 : 0);
}

void CFontProperty::Apply(const CTagParams& params) {
    // An absent key gives nullopt, which leaves the field as it was. The view points into params
    // and is used only during this call.
    auto find = [&params](const char* key) -> std::optional<std::string_view> {
        auto it = params.Find(key);
        if (it == params.end()) return std::nullopt;
        return (*it).second;
    };
    // The cast goes to the field's own type, so one helper serves fields of different integer
    // types.
    auto number = [&find](const char* key, auto& field) {
        if (const auto value = find(key))
            field = static_cast<std::remove_reference_t<decltype(field)>>(CScriptBlock::ReadInt(*value));
    };
    auto flag = [&find](const char* key, bool& field) {
        if (const auto value = find(key)) field = CScriptBlock::ReadInt(*value) != 0;
    };
    auto scale = [&find](const char* key, int& field) {
        if (const auto value = find(key)) field = PercentToScale(CScriptBlock::ReadInt(*value));
    };
    // The copy into a string supplies the terminator strtoul needs. Base 16 takes the digits with
    // or without "0x", text that is not hexadecimal gives 0, and the mask drops anything above 24
    // bits: "80FF8000" becomes 0xFF8000.
    auto colour = [&find](const char* key, uint32_t& field) {
        if (const auto value = find(key))
            field = static_cast<uint32_t>(std::strtoul(std::string(*value).c_str(), nullptr, 16)) & 0xFFFFFF;
    };
    auto text = [&find](const char* key, std::string& field) {
        if (const auto value = find(key)) field = *value;
    };
    number("left", left);
    number("top", top);
    number("width", width);
    number("height", height);
    number("entireanchorx", entireAnchorX);
    number("entireanchory", entireAnchorY);
    flag("anchorcenter", anchorCenter);
    number("entirealpha", entireAlpha);
    scale("entirexscale", entireXScale);
    scale("entireyscale", entireYScale);
    number("entirerotate", entireRotate);
    // An unknown name matches no entry and leaves the mode unchanged; align below behaves the same
    // way.
    if (const auto value = find("layermode"))
        for (const auto& [name, mode] : kLayerModes)
            if (*value == name) layerMode = mode;
    flag("visible", visible);
    number("alpha", alpha);
    scale("xscale", xScale);
    scale("yscale", yScale);
    number("rotate", rotate);
    text("face", face);
    text("rubyface", rubyFace);
    number("size", size);
    number("rubysize", rubySize);
    number("spacetop", spaceTop);
    number("spacemiddle", spaceMiddle);
    number("spacebottom", spaceBottom);
    number("kerning", kerning);
    number("rubykerning", rubyKerning);
    colour("color", color);
    colour("shadowcolor", shadowColor);
    colour("outlinecolor", outlineColor);
    if (const auto value = find("align"))
        for (size_t i = 0; i < std::size(kAligns); ++i)
            if (*value == kAligns[i]) align = static_cast<int>(i);
    // Words only add bits and none clears any, so "bold" applied to an italic font gives both.
    // "bold,italic" is cut at the comma into two words and adds 8 and 16. Words must match
    // exactly: a blank after the comma makes the next one unknown, and unknown words are skipped.
    if (const auto value = find("style")) {
        std::string_view list = *value;
        while (!list.empty()) {
            const size_t comma = list.find(',');
            const std::string_view word = list.substr(0, comma);
            if (word == "outline_shadow") style |= font_style::kShadow | font_style::kOutline;
            for (size_t bit = 0; bit < std::size(kStyleNames); ++bit)
                if (word == kStyleNames[bit]) style |= 1 << bit;
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
    flag("vertical", vertical);
    flag("hung", hung);
    Clamp();
}

// Limits these fields to 1048576 either way, so that sums of up to 2047 of them still fit an int.
// A product of two can reach 2 to the power of 40 and needs a wider type.
void CFontProperty::Clamp() {
    constexpr int kLimit = 1 << 20;
    for (int* field : {&left, &top, &width, &height, &entireAnchorX, &entireAnchorY, &entireAlpha, &entireXScale,
                       &entireYScale, &entireRotate, &alpha, &xScale, &yScale, &rotate, &spaceTop, &spaceMiddle,
                       &spaceBottom, &kerning, &rubyKerning})
        *field = std::clamp(*field, -kLimit, kLimit);
}

// Builds one line of alternating keys and values after the tag name, such as "font,left,0,top,0".
// A new setting needs a line here, one in Apply and one in VisitFields to survive all the round
// trips.
std::string CFontProperty::ToText() const {
    std::string out = "font";
    auto add = [&out](const char* key, const std::string& value) {
        out += ',';
        out += key;
        out += ',';
        out += value;
    };
    const std::pair<const char*, int> numbers[] = {{"left", left},
                                                   {"top", top},
                                                   {"width", width},
                                                   {"height", height},
                                                   {"entirealpha", entireAlpha},
                                                   {"entireanchorx", entireAnchorX},
                                                   {"entireanchory", entireAnchorY},
                                                   {"entirerotate", entireRotate},
                                                   {"alpha", alpha},
                                                   {"rotate", rotate},
                                                   {"size", size},
                                                   {"rubysize", rubySize},
                                                   {"spacetop", spaceTop},
                                                   {"spacemiddle", spaceMiddle},
                                                   {"spacebottom", spaceBottom},
                                                   {"kerning", kerning},
                                                   {"rubykerning", rubyKerning}};
    for (const auto& [key, value] : numbers) add(key, std::to_string(value));
    const std::pair<const char*, int> scales[] = {
        {"entirexscale", entireXScale}, {"entireyscale", entireYScale}, {"xscale", xScale}, {"yscale", yScale}};
    // Apply reads these four as percentages, so they are converted back from the internal scale
    // first.
    for (const auto& [key, value] : scales) add(key, std::to_string(FixedToPercent(value)));
    const std::pair<const char*, uint32_t> colours[] = {
        {"color", color}, {"shadowcolor", shadowColor}, {"outlinecolor", outlineColor}};
    for (const auto& [key, value] : colours) {
        char hex[16];
        // At most "0x", eight digits and the terminator, 11 characters, so the buffer is large
        // enough. Apply accepts the prefix when it reads the value back.
        std::snprintf(hex, sizeof hex, "0x%lX", static_cast<unsigned long>(value));
        add(key, hex);
    }
    add("face", face);
    add("rubyface", rubyFace);
    const std::pair<const char*, bool> flags[] = {
        {"anchorcenter", anchorCenter}, {"visible", visible}, {"vertical", vertical}, {"hung", hung}};
    for (const auto& [key, value] : flags) add(key, value ? "1" : "0");
    // A mode missing from the table writes no key at all, and an align out of range is left out
    // likewise.
    for (const auto& [name, mode] : kLayerModes)
        if (layerMode == mode) add("layermode", std::string(name));
    if (align >= 0 && align < static_cast<int>(std::size(kAligns))) add("align", std::string(kAligns[align]));
    std::string styles;
    for (size_t bit = 0; bit < std::size(kStyleNames); ++bit) {
        if (!(style & (1 << bit))) continue;
        // A bare comma would end the value in the comma-separated tag, so the separator is
        // escaped: bold and italic give "bold\,italic". Without any style the value is empty.
        if (!styles.empty()) styles += "\\,";
        styles += kStyleNames[bit];
    }
    add("style", styles);
    return out;
}

// One list serves both directions, so Save and Load cannot disagree on ids or order. Self is const
// when saving and modifiable when loading.
template <class Self, class Fields>
void CFontProperty::VisitFields(Self& self, Fields& field) {
    field(1, self.face);
    field(2, self.rubyFace);
    field(3, self.left);
    field(4, self.top);
    field(5, self.width);
    field(6, self.height);
    field(7, self.entireAnchorX);
    field(8, self.entireAnchorY);
    field(9, self.anchorCenter);
    field(10, self.entireAlpha);
    field(11, self.entireXScale);
    field(12, self.entireYScale);
    field(13, self.entireRotate);
    field(14, self.layerMode);
    field(15, self.visible);
    field(16, self.alpha);
    field(17, self.xScale);
    field(18, self.yScale);
    field(19, self.rotate);
    field(20, self.size);
    field(21, self.rubySize);
    field(22, self.spaceTop);
    field(23, self.spaceMiddle);
    field(24, self.spaceBottom);
    // The ids need not rise: 33 and 34 come before 25, and 32 is not used. A new field needs an id
    // of its own, because these numbers go into the archive.
    field(33, self.kerning);
    field(34, self.rubyKerning);
    field(25, self.color);
    field(26, self.shadowColor);
    field(27, self.outlineColor);
    field(28, self.align);
    field(29, self.style);
    field(30, self.vertical);
    field(31, self.hung);
}

void CFontProperty::Save(CArchive& archive) const {
    CFieldSaver saver(archive);
    VisitFields(*this, saver);
}

void CFontProperty::Load(CArchive& archive) {
    CFieldLoader loader(archive);
    VisitFields(*this, loader);
    // Archive values skip Apply, so they are limited here before anything uses them.
    Clamp();
}

}  // namespace velmora
