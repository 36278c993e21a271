/*
 * Turns text into positioned lines of glyph layers and draws them. AddText cuts the input into
 * units, AddChar has CreateBlock measure each one, and AddBlock puts it on the last line or breaks
 * to a new one; FinishLine aligns a line's blocks. The offsets are first stored as plain numbers,
 * and Layout passes them to the display objects before drawing, input or a change query whenever
 * m_layoutDone is false. m_lines must hold at least one line, since its last element is used
 * without a check.
 */
#include "text/text_layer.h"

#include <algorithm>
#include <cmath>

#include "base/encoding.h"
#include "platform/charset.h"

namespace velmora {

namespace {

constexpr int kLineAscii = 1023;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The Japanese literals are UTF-8, so Shift_JIS text needs them converted before they can match
// byte for byte. EUC-JP gets the ASCII characters only.
std::set<std::string> CharSet(std::string_view ascii, std::string_view japanese, int encoding) {
    std::set<std::string> chars;
    for (char c : ascii) chars.insert(std::string(1, c));
    if (encoding == ENCODING_EUCJP) return chars;
    std::string text(japanese);
    if (encoding == ENCODING_SJIS) text = platform::ConvertCharsetLenient(japanese, "UTF-8", platform::CharsetName(0));
    for (auto& c : SplitChars(text, encoding)) chars.insert(std::move(c));
    return chars;
}

}  // namespace

std::vector<std::string> SplitChars(std::string_view text, int encoding) {
    std::vector<std::string> chars;
    while (!text.empty()) {
        const size_t length = CharLength(text, encoding);
        chars.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return chars;
}

std::set<std::string> DefaultHeadProhibited(int encoding) {
    return CharSet("!?%)]},.:;", "、。，．・：；！？」』）｝〕］】", encoding);
}

std::set<std::string> DefaultFootProhibited(int encoding) { return CharSet("([{", "「『（｛〔［【", encoding); }

// --- characters, blocks and lines ---

std::shared_ptr<IDisplayObject> CTextLayer::COneChar::Clone(bool copyValues) const {
    auto copy = copyValues ? std::make_shared<COneChar>(*this) : std::make_shared<COneChar>();
    // The copy constructor shares the layers by pointer, so they are cloned here; otherwise a
    // change to one copy's layer would show in the other.
    if (copyValues && glyph) copy->glyph = std::dynamic_pointer_cast<ILayer>(glyph->Clone(true));
    if (copyValues && overlay) copy->overlay = std::dynamic_pointer_cast<ILayer>(overlay->Clone(true));
    return copy;
}

void CTextLayer::COneChar::OnRender(const CMatrix2D& world, float opacity, int) {
    if (glyph) glyph->Render(world, opacity);
    if (overlay) overlay->Render(world, opacity);
}

void CTextLayer::COneChar::OnInput(const CMatrix2D& world, float opacity, int) {
    if (overlay) overlay->ProcessInput(world, opacity);
}

bool CTextLayer::COneChar::TakePictureChange() { return TakeCharChange() || !IsExactly<COneChar>(*this); }

bool CTextLayer::COneChar::TakeCharChange() {
    const bool changed = TakeOwnPictureChange();
    m_drawn.Begin();
    m_drawn.Ask(glyph.get());
    m_drawn.Ask(overlay.get());
    // End comes before changed in the expression so that short-circuiting can't skip it after
    // Begin and Ask.
    return m_drawn.End() || changed;
}

std::shared_ptr<IDisplayObject> CTextLayer::COneBlock::Clone(bool copyValues) const {
    if (!copyValues) return std::make_shared<COneBlock>();
    auto copy = std::make_shared<COneBlock>(*this);
    for (auto& c : copy->chars) c = std::dynamic_pointer_cast<COneChar>(c->Clone(true));
    for (auto& c : copy->rubyChars) c = std::dynamic_pointer_cast<COneChar>(c->Clone(true));
    copy->attached.reset();
    return copy;
}

int CTextLayer::COneBlock::Sequence() const {
    if (!chars.empty()) return chars.front()->sequence;
    if (!rubyChars.empty()) return rubyChars.front()->sequence;
    return -1;
}

void CTextLayer::COneBlock::OnRender(const CMatrix2D& world, float alpha, int) {
    for (auto& c : chars) c->Render(world, alpha);
    for (auto& c : rubyChars) c->Render(world, alpha);
    if (attached) attached->Render(world, alpha);
}

bool CTextLayer::COneBlock::TakePictureChange() {
    const bool changed = TakeOwnPictureChange();
    m_drawn.Begin();
    for (const auto& list : {&chars, &rubyChars})
        for (const auto& c : *list) m_drawn.Ask(c.get());
    m_drawn.Ask(attached.get());
    return m_drawn.End() || changed || !IsExactly<COneBlock>(*this);
}

void CTextLayer::COneBlock::OnInput(const CMatrix2D& world, float alpha, int) {
    for (auto& c : chars) c->ProcessInput(world, alpha);
    for (auto& c : rubyChars) c->ProcessInput(world, alpha);
}

std::shared_ptr<IDisplayObject> CTextLayer::COneLine::Clone(bool copyValues) const {
    if (!copyValues) return std::make_shared<COneLine>();
    auto copy = std::make_shared<COneLine>(*this);
    for (auto& b : copy->blocks) b = std::dynamic_pointer_cast<COneBlock>(b->Clone(true));
    copy->attached.reset();
    return copy;
}

bool CTextLayer::COneLine::IsBlank() const {
    return blocks.empty() || (blocks.size() == 1 && (blocks.front()->flags & kIndentSpacer));
}

void CTextLayer::COneLine::OnRender(const CMatrix2D& world, float alpha, int) {
    for (auto& b : blocks) b->Render(world, alpha);
    if (attached) attached->Render(world, alpha);
}

bool CTextLayer::COneLine::TakePictureChange() {
    const bool changed = TakeOwnPictureChange();
    m_drawn.Begin();
    for (const auto& b : blocks) m_drawn.Ask(b.get());
    m_drawn.Ask(attached.get());
    return m_drawn.End() || changed || !IsExactly<COneLine>(*this);
}

void CTextLayer::COneLine::OnInput(const CMatrix2D& world, float alpha, int) {
    for (auto& b : blocks) b->ProcessInput(world, alpha);
}

// --- the layer ---

CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> fonts, ILayerFactory* layers, ISurfaceFactory* surfaces)
    : m_layers(layers), m_surfaces(surfaces), m_fonts(std::move(fonts)) {
    SetEncoding(0);
    m_lines.push_back(CreateLine());
}

CTextLayer::CTextLayer(const CTextLayer& other)
    : CDisplayObject(other),
      m_layers(other.m_layers),
      m_surfaces(other.m_surfaces),
      m_fonts(other.m_fonts),
      m_property(other.m_property),
      m_head(other.m_head),
      m_foot(other.m_foot),
      m_indentPairs(other.m_indentPairs),
      m_nest(other.m_nest),
      m_layoutDone(false),
      m_newLine(other.m_newLine),
      m_indentClosers(other.m_indentClosers),
      m_indentX(other.m_indentX),
      m_charCount(other.m_charCount),
      m_revealedCount(other.m_revealedCount),
      m_encoding(other.m_encoding) {
    // Fading lines and running tweens are not taken over, and the cleared m_layoutDone makes the
    // copy lay itself out before its first draw.
    for (const auto& line : other.m_lines) m_lines.push_back(std::dynamic_pointer_cast<COneLine>(line->Clone(true)));
}

CTextLayer::~CTextLayer() {
    m_revealTweens.StopAll();
    m_clearTweens.StopAll();
}

std::shared_ptr<IDisplayObject> CTextLayer::Clone(bool copyValues) const {
    if (copyValues) return std::make_shared<CTextLayer>(*this);
    return std::make_shared<CTextLayer>(m_fonts, m_layers, m_surfaces);
}

void CTextLayer::SetFontProperty(const CFontProperty& property) {
    m_property = property;
    // Characters already built keep their glyphs and widths. The next Layout takes page position,
    // anchors and rotation from the new property, but realigns just the last line.
    m_layoutDone = false;
}

void CTextLayer::SetEncoding(int encoding) {
    m_encoding = encoding;
    if (m_fonts) m_fonts->SetEncoding(encoding);
    ResetProhibit();
}

void CTextLayer::SetProhibit(std::set<std::string> head, std::set<std::string> foot) {
    m_head = head.empty() ? DefaultHeadProhibited(m_encoding) : std::move(head);
    m_foot = foot.empty() ? DefaultFootProhibited(m_encoding) : std::move(foot);
}

void CTextLayer::SetIndent(std::map<std::string, std::string> pairs, bool nest) {
    m_indentPairs = std::move(pairs);
    m_nest = nest;
}

int CTextLayer::GetTextWidth() const {
    int width = 0;
    for (const auto& line : m_lines) width = std::max(width, line->width);
    return width;
}

int CTextLayer::GetTextHeight() const { return FinishedHeight() + m_lines.back()->height; }

int CTextLayer::FinishedHeight() const {
    int height = 0;
    for (size_t i = 0; i + 1 < m_lines.size(); ++i) height += m_lines[i]->height;
    return height;
}

bool CTextLayer::IsOneChar(std::string_view text) const {
    return !text.empty() && CharLength(text, m_encoding) == text.size();
}

// A unit is a multi-byte character, a run of ASCII letters or a single other byte: "Hi, 42"
// becomes "Hi", ",", " ", "4" and "2". A letter run is one block, so no line break falls inside
// it. On failure rest is the start of the refused unit, from where the caller can go on.
int CTextLayer::AddText(std::string_view text, size_t& rest) {
    size_t at = 0;
    while (at < text.size()) {
        int extra = 0;
        size_t length = 1;
        if (IsLeadByte(static_cast<uint8_t>(text[at]), m_encoding, extra)) {
            length = std::min(text.size() - at, size_t(extra) + 1);
        } else if (IsAsciiLetter(text[at])) {
            while (at + length < text.size() && length < kLineAscii && IsAsciiLetter(text[at + length])) ++length;
        }
        const int result = AddChar(text.substr(at, length), {});
        if (result == kNeverFits || result == kPageFull) {
            rest = at;
            return result;
        }
        at += length;
    }
    rest = text.size();
    return m_charCount;
}

int CTextLayer::AddChar(std::string_view text, std::string_view ruby) {
    if (text == "\n" && ruby.empty()) {
        NewLine();
        return m_charCount;
    }
    const int count = m_charCount;
    auto block = CreateBlock(text, ruby);
    if (block->width > m_property.width) {
        // CreateBlock has already numbered the characters, so the count is put back and the
        // refused ones leave no gap in the numbering.
        m_charCount = count;
        return kNeverFits;
    }
    const int flags = block->flags;
    if (AddBlock(block) != 0) {
        m_charCount = count;
        return kPageFull;
    }
    // The indent is the line width right after the opener, so later lines start just behind the
    // bracket. Without m_nest an opener inside an open indent is ignored, so a pair with equal
    // ends works: the first quote opens, the second reaches the closing branch.
    if ((flags & kOpensIndent) && (m_indentClosers.empty() || m_nest)) {
        m_indentClosers.push_back(m_indentPairs[std::string(text)]);
        m_indentX.push_back(m_lines.back()->width);
    } else if ((flags & kClosesIndent) && !m_indentClosers.empty()) {
        m_indentClosers.pop_back();
        m_indentX.pop_back();
        // A closer that hung onto the line above leaves no indent below it.
        COneLine& line = *m_lines.back();
        if (!line.IsEmpty() && line.IsBlank()) {
            line.blocks.clear();
            line.width = line.height = 0;
        }
    }
    return m_charCount;
}

std::shared_ptr<CTextLayer::COneLine> CTextLayer::CreateLine() { return std::make_shared<COneLine>(); }

std::shared_ptr<CTextLayer::COneBlock> CTextLayer::CreateBlock(std::string_view text, std::string_view ruby) {
    auto block = std::make_shared<COneBlock>();
    const CFontProperty& p = m_property;
    block->entireAlpha = p.entireAlpha;
    block->entireXScale = p.entireXScale;
    block->entireYScale = p.entireYScale;
    block->entireRotate = p.entireRotate;
    block->style = p.style;
    block->text = text;
    if (IsOneChar(text)) {
        const std::string one(text);
        // The first character after an explicit line break is exempt, so AddBlock doesn't pull
        // text down from the line above to stand before it.
        if (!m_newLine) {
            if (m_head.count(one)) block->flags |= kHeadProhibited;
            if (m_foot.count(one)) block->flags |= kFootProhibited;
        }
        if (m_indentPairs.count(one)) block->flags |= kOpensIndent;
        if (!m_indentClosers.empty() && m_indentClosers.back() == one) block->flags |= kClosesIndent;
    }
    // An indent spacer has empty text and must not use up the exemption, since NewLine places it
    // before the first real character.
    if (!text.empty()) m_newLine = false;

    // Returns the sum of the advances, kerning after the last character included. Main text and
    // ruby share one renderer, so the face is applied before each run.
    auto make = [this, &p](std::string_view chars, const std::string& face, int size, bool isRuby,
                           std::vector<std::shared_ptr<COneChar>>& out) {
        int width = 0;
        if (size <= 0 || chars.empty() || !m_fonts) return width;
        (void)ApplyFontProperty(*m_fonts, face, size, static_cast<uint8_t>(p.style));
        while (!chars.empty()) {
            const size_t length = CharLength(chars, m_encoding);
            auto c = CreateChar(m_fonts->GetCharCode(chars), isRuby);
            width += c->advance;
            out.push_back(std::move(c));
            chars.remove_prefix(length);
        }
        return width;
    };
    const int mainWidth = make(text, p.face, p.size, false, block->chars);
    const int rubyWidth = make(ruby, p.rubyFace, p.rubySize, true, block->rubyChars);
    const int w = block->chars.empty() ? 0 : mainWidth - p.kerning;
    const int r = block->rubyChars.empty() ? 0 : rubyWidth - p.rubyKerning;

    auto sideBySide = [](std::vector<std::shared_ptr<COneChar>>& chars) {
        int x = 0;
        for (auto& c : chars) {
            c->x = x;
            x += c->advance;
        }
    };
    // Leaves equal gaps before, between and after the characters. Without kerning, three
    // characters of advance 10 beside a run of 50 share 20: the gap is 20 / 4 = 5 and x becomes 5,
    // 20 and 35. The sum stays fractional, so rounding errors don't add up.
    auto spread = [](std::vector<std::shared_ptr<COneChar>>& chars, int room) {
        const double gap = double(room) / double(chars.size() + 1);
        double a = gap;
        for (auto& c : chars) {
            c->x = static_cast<int>(std::floor(a));
            a += c->advance + gap;
        }
    };
    if (w < r) {
        block->width = rubyWidth;
        sideBySide(block->rubyChars);
        spread(block->chars, r - w);
    } else if (r < w) {
        block->width = mainWidth;
        sideBySide(block->chars);
        spread(block->rubyChars, w - r);
    } else {
        block->width = mainWidth;
        sideBySide(block->chars);
        sideBySide(block->rubyChars);
    }
    // Ruby space is counted even in a block without ruby, so the main text of neighbouring blocks
    // lines up. With ruby size 10, top 2 and middle 1 it starts at y 13, plus 0 to 3 from the
    // style, and ruby at y 2.
    block->height = p.rubySize + p.spaceTop + p.spaceMiddle + p.size + p.spaceBottom + p.EffectHeight();
    const int mainY = p.rubySize + p.spaceTop + p.spaceMiddle + (p.style / 2) % 4;
    for (auto& c : block->chars) c->y = mainY;
    for (auto& c : block->rubyChars) c->y = p.spaceTop;
    return block;
}

std::shared_ptr<CTextLayer::COneChar> CTextLayer::CreateChar(int code, bool ruby) {
    auto c = std::make_shared<COneChar>();
    FillChar(*c, code, ruby);
    return c;
}

void CTextLayer::FillChar(COneChar& c, int code, bool ruby) {
    const CFontProperty& p = m_property;
    // Numbered before the glyph is known, so a character with an empty cell still has a place in
    // the sequence, with an advance of 0.
    c.sequence = m_charCount++;
    c.alpha = p.alpha;
    c.xScale = p.xScale;
    c.yScale = p.yScale;
    c.rotate = p.rotate;
    c.ruby = ruby;
    const CFontRenderer::CClippedSurface cell = m_fonts->GetGlyph(code, p.color, p.shadowColor, p.outlineColor);
    if (cell.IsEmpty()) return;
    const CRect& rect = cell.GetRect();
    // Without a layer factory the advance is still set below, so line breaking works with nothing
    // drawn.
    if (m_layers) {
        c.glyph = m_layers->CreateLayer();
        c.glyph->SetSurface(cell.GetSurface());
        c.glyph->SetClip(rect);
        c.glyph->SetAnchorX(rect.GetWidth() / 2);
        c.glyph->SetAnchorY(rect.GetHeight() / 2);
        c.glyph->SetLayerMode(p.layerMode);
    }
    c.SetAnchorX(rect.GetWidth() / 2);
    c.SetAnchorY(rect.GetHeight() / 2);
    c.advance = rect.GetWidth() + (ruby ? p.rubyKerning : p.kerning);
}

std::shared_ptr<CTextLayer::COneBlock> CTextLayer::IndentSpacer() {
    auto spacer = CreateBlock({}, {});
    spacer->width = m_indentX.back();
    spacer->flags |= kIndentSpacer;
    return spacer;
}

void CTextLayer::PlaceIndentSpacer(COneLine& line) {
    if (m_indentX.empty()) return;
    auto spacer = IndentSpacer();
    line.width += spacer->width;
    line.height = std::max(line.height, spacer->height);
    line.blocks.push_back(std::move(spacer));
}

// Puts the block on the last line or returns 1 when the page has no room. After a break it calls
// itself, so the block meets the height and line-head rules again on the new line. AddChar has
// already refused blocks wider than the page.
int CTextLayer::AddBlock(std::shared_ptr<COneBlock> block) {
    m_layoutDone = false;
    COneLine& line = *m_lines.back();
    if (line.width + block->width > m_property.width) {
        // A break on the page's last line would only move characters onto
        // a line that cannot be shown.
        if (FinishedHeight() + line.height + block->height > m_property.height) return 1;
        // Foot-prohibited blocks at the line's end, such as an opening bracket, go down with the
        // new block. Inserting at the front keeps their order, and the size test leaves at least
        // one block behind.
        std::vector<std::shared_ptr<COneBlock>> carried;
        while (line.blocks.size() >= 2 && (line.blocks.back()->flags & kFootProhibited)) {
            line.width -= line.blocks.back()->width;
            carried.insert(carried.begin(), line.blocks.back());
            line.blocks.pop_back();
        }
        FinishLine(line);
        m_lines.push_back(CreateLine());
        if (!m_indentX.empty()) {
            // An indent that leaves too little room for the block is dropped together with its
            // closer. Page width 200, indent 180 and a block of 24 make 204, so the new line
            // starts at 0.
            if (m_indentX.back() + block->width > m_property.width) {
                m_indentX.pop_back();
                m_indentClosers.pop_back();
            } else {
                PlaceIndentSpacer(*m_lines.back());
            }
        }
        for (auto& c : carried) (void)AddBlock(c);
        return AddBlock(std::move(block));
    }
    if (FinishedHeight() + block->height > m_property.height) return 1;
    // A head-prohibited character is about to start a line: it hangs past the end of the line
    // above, or the last block above moves down to stand before it.
    if (m_lines.size() > 1 && (block->flags & kHeadProhibited) && line.IsBlank()) {
        COneLine& previous = *m_lines[m_lines.size() - 2];
        // A line already wider than the page takes no further hanging character. Page width 100,
        // line above 96: "。" of 24 hangs and makes 120, so a following "」" takes the branch below.
        if (m_property.hung && !m_reflow && !previous.IsEmpty() && previous.width <= m_property.width) {
            previous.width += block->width;
            previous.height = std::max(previous.height, block->height);
            previous.blocks.push_back(std::move(block));
            FinishLine(previous);
            return 0;
        }
        if (previous.blocks.size() > 1) {
            // While this is set the moved block can't hang straight back onto the line it came
            // from. If it is head-prohibited itself, the block before it comes down too, as long
            // as the line above holds more than one. In the example, "。" and the character before
            // it move down, then "」" follows.
            m_reflow = true;
            auto moved = previous.blocks.back();
            previous.blocks.pop_back();
            previous.width -= moved->width;
            (void)AddBlock(std::move(moved));
            FinishLine(previous);
            return AddBlock(std::move(block));
        }
    }
    m_reflow = false;
    line.width += block->width;
    line.height = std::max(line.height, block->height);
    line.blocks.push_back(std::move(block));
    return 0;
}

// There is no height test here: a line past the page's end is noticed by the next AddBlock. Open
// indents carry on below the break.
void CTextLayer::NewLine() {
    m_layoutDone = false;
    m_newLine = true;
    FinishLine(*m_lines.back());
    m_lines.push_back(CreateLine());
    PlaceIndentSpacer(*m_lines.back());
}

void CTextLayer::FinishLine(COneLine& line) const {
    const CFontProperty& p = m_property;
    int x = 0;
    double gap = 0;
    const bool equalize = p.align == 3 && line.blocks.size() >= 2;
    if (p.align == 1) x = (p.width - line.width) / 2;
    if (p.align == 2) x = p.width - line.width;
    if (equalize) gap = double(p.width - line.width) / double(line.blocks.size() - 1);
    double a = x;
    int height = 0;
    for (auto& block : line.blocks) {
        block->x = static_cast<int>(std::floor(a));
        a += block->width + gap;
        height = std::max(height, block->height);
    }
    // An empty line takes the height of a normal block, so a blank line in the text keeps its
    // space.
    line.height = line.blocks.empty()
                      ? p.rubySize + p.size + p.spaceMiddle + p.spaceTop + p.spaceBottom + p.EffectHeight()
                      : height;
    for (auto& block : line.blocks) block->y = line.height - block->height;
    line.SetRotate(p.vertical ? 90 : 0);
}

void CTextLayer::Layout() {
    COneLine& current = *m_lines.back();
    if (!current.IsEmpty()) FinishLine(current);
    const CFontProperty& p = m_property;
    int width = 0, height = 0;
    for (const auto& line : m_lines) {
        width = std::max(width, line->width);
        height += line->height;
    }
    int anchorX = p.entireAnchorX, anchorY = p.entireAnchorY;
    if (p.anchorCenter) {
        // Centres on the text as aligned in the page: page 300 and text 200 give 100 for left, 200
        // for right and 150 otherwise.
        anchorX = p.align == 2 ? p.width - width / 2 : (p.align == 0 ? width / 2 : p.width / 2);
        anchorY = height / 2;
    }
    int y = p.top;
    for (const auto& line : m_lines) {
        line->SetX(p.left);
        line->SetY(y);
        line->SetAnchorX(0);
        // Position plus anchor comes to the page's top for each line, so the lines share one
        // anchor point when rotated.
        line->SetAnchorY(p.top - y);
        line->SetRotate(p.vertical ? 90 : 0);
        for (const auto& block : line->blocks) {
            block->SetX(block->x);
            block->SetY(block->y);
            block->SetAnchorX(anchorX - block->x);
            // The offsets of line and block are taken off again, so the blocks share one anchor on
            // the page. Top 10, anchorY 30, line at 40 and block at 5 give -5, and 40 + 5 - 5 = 40
            // is top + anchorY.
            block->SetAnchorY(p.top + anchorY - y - block->y);
            // From here the stored values overwrite whatever the display objects held, so a change
            // meant to outlast a layout belongs in the fields of the block or character.
            block->SetAlpha(block->entireAlpha);
            block->SetXScale(block->entireXScale);
            block->SetYScale(block->entireYScale);
            block->SetRotate(block->entireRotate);
            for (auto* list : {&block->chars, &block->rubyChars})
                for (const auto& c : *list) {
                    c->SetX(c->x);
                    c->SetY(c->y);
                    c->SetAlpha(c->alpha);
                    c->SetXScale(c->xScale);
                    c->SetYScale(c->yScale);
                    c->SetRotate(c->rotate);
                }
        }
        y += line->height;
    }
    SetVisible(p.visible);
    m_layoutDone = true;
}

void CTextLayer::Render(const CMatrix2D& matrix, float alpha) {
    if (!m_layoutDone) Layout();
    CDisplayObject::Render(matrix, alpha);
}

void CTextLayer::ProcessInput(const CMatrix2D& matrix, float alpha) {
    if (!m_layoutDone) Layout();
    CDisplayObject::ProcessInput(matrix, alpha);
}

void CTextLayer::OnRender(const CMatrix2D& world, float alpha, int) {
    // Fading lines are drawn first and so lie under the current text; OnInput leaves them out.
    for (auto& line : m_fadingLines) line->Render(world, alpha);
    for (auto& line : m_lines) line->Render(world, alpha);
}

bool CTextLayer::TakePictureChange() { return TakeTextChange() || !IsExactly<CTextLayer>(*this); }

bool CTextLayer::TakeTextChange() {
    // Due anyway before the next draw, and it moves what is drawn.
    if (!m_layoutDone) Layout();
    const bool changed = TakeOwnPictureChange();
    m_drawn.Begin();
    for (const auto& list : {&m_fadingLines, &m_lines})
        for (const auto& line : *list) m_drawn.Ask(line.get());
    // End stands first so that it runs each time. A running tween counts as a change even when no
    // line reports one.
    return m_drawn.End() || changed || m_revealTweens.IsAnyRunning() || m_clearTweens.IsAnyRunning();
}

void CTextLayer::OnInput(const CMatrix2D& world, float alpha, int) {
    for (auto& line : m_lines) line->ProcessInput(world, alpha);
}

void CTextLayer::RemoveAttached() {
    for (auto& line : m_lines) {
        // PlaceAtTextEnd may have put the layer on a line, its last block or its first, so each
        // place is cleared.
        line->attached.reset();
        for (auto& block : line->blocks) block->attached.reset();
    }
}

// The layer goes right after the last block or, when it doesn't fit, below the first one. With
// hanging on, only the line itself has to fit: on a page of 300, a line of 290 takes a layer of
// 24, while with it off 314 is too wide. Coordinates are relative to the block that draws the
// layer.
void CTextLayer::PlaceAtTextEnd(std::shared_ptr<IDisplayObject> layer) {
    RemoveAttached();
    if (!layer) return;
    COneLine& line = *m_lines.back();
    if (line.IsEmpty()) {
        line.attached = std::move(layer);
        return;
    }
    COneBlock& last = *line.blocks.back();
    const bool fits =
        m_property.hung ? line.width <= m_property.width : m_property.width >= line.width + layer->GetWidth();
    if (fits) {
        layer->SetX(last.width);
        layer->SetY(0);
        last.attached = std::move(layer);
    } else {
        COneBlock& first = *line.blocks.front();
        layer->SetX(0);
        layer->SetY(first.height);
        first.attached = std::move(layer);
    }
}

}  // namespace velmora
