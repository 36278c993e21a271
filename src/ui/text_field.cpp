/*
 * Turns a frame's keys and text events into edits of one line of text and draws the result in a
 * box. Open builds three layers, Poll edits m_edit and does no more to the picture than mark it
 * dirty, and OnRender rebuilds the text layer when that mark is set. Several edits between two
 * renders therefore cost one redraw. Text, caret and anchor live in m_edit alone; what the text
 * layer holds is derived from them.
 */
#include "ui/text_field.h"

#include <algorithm>

#include "base/encoding.h"
#include "platform/charset.h"
#include "platform/key_state.h"

namespace velmora {

namespace {
constexpr int kUnwrapped = 4096;
constexpr int kHome = 36, kEnd = 35, kDelete = 46, kA = 65, kC = 67, kV = 86, kX = 88;
}  // namespace

// m_services is declared before m_edit, so the encoding is read from the member once the parameter
// has been moved from.
CTextField::CTextField(SWidgetServices services, size_t maxChars)
    : m_services(std::move(services)), m_edit(m_services.encoding, maxChars) {}

bool CTextField::Open(int x, int y, int width, int height, std::string_view text) {
    // The background is two pixels smaller each way, so a side of 2 would leave it nothing to
    // fill.
    if (width < 3 || height < 3) return true;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_border = MakeRectangle(m_services, x, y, width, height, kBorder);
    m_background = MakeRectangle(m_services, x + 1, y + 1, width - 2, height - 2, kBackground);
    // Three quarters of the height less four, but at least 6: a height of 24 gives 15, a height of
    // 10 gives 4 and so 6.
    const int size = std::max(6, (height - 4) * 3 / 4);
    // One line that never wraps: Redraw keeps it inside the box.
    m_text = MakeTextLine(m_services, x + 3, y, kUnwrapped, height, size, kTextColour, 0);
    if (!m_border || !m_background || !m_text) return true;
    if (!text.empty()) m_edit.SetText(text);
    m_dirty = true;
    return false;
}

CTextField::SPollResult CTextField::Poll(const CKeyEdges& keys, const std::vector<platform::STextEvent>& events) {
    SPollResult result;
    // Compared at the end, so typing and editing keys are reported alike, and a character typed
    // and erased within one frame is no change.
    const std::string before = m_edit.Text();
    if (m_edit.ApplyTextEvents(events)) m_dirty = true;
    // While the input method composes, the keys are its own.
    if (m_edit.Composition().empty()) {
        const bool shift = keys.IsDown(platform::VK_SHIFT);
        const bool control = keys.IsDown(platform::VK_CONTROL);
        // Read after the text events and before the keys: a caret move leaves the text equal, so
        // this is what gets it redrawn.
        const size_t caret = m_edit.Caret(), anchor = m_edit.Anchor();
        if (keys.IsRepeated(platform::VK_LEFT)) m_edit.MoveCaret(-1, shift);
        if (keys.IsRepeated(platform::VK_RIGHT)) m_edit.MoveCaret(1, shift);
        if (keys.IsPressed(kHome)) m_edit.Home(shift);
        if (keys.IsPressed(kEnd)) m_edit.End(shift);
        if (keys.IsRepeated(platform::VK_BACK)) m_edit.Backspace();
        if (keys.IsRepeated(kDelete)) m_edit.Delete();
        if (control && keys.IsPressed(kA)) m_edit.SelectAll();
        // Ctrl+X copies here before the deletion below, which would leave no selection to copy.
        if (control && (keys.IsPressed(kC) || keys.IsPressed(kX)) && m_edit.HasSelection())
            platform::SetClipboardText(m_edit.SelectedUtf8());
        if (control && keys.IsPressed(kX)) m_edit.DeleteSelection();
        if (control && keys.IsPressed(kV)) (void)m_edit.Insert(platform::GetClipboardText());
        if (m_edit.Caret() != caret || m_edit.Anchor() != anchor) m_dirty = true;
        // Both stay false while a composition is open, so its Enter or Escape does not reach the
        // caller.
        result.enter = keys.IsPressed(platform::VK_RETURN);
        result.escape = keys.IsPressed(platform::VK_ESCAPE);
    }
    if (m_edit.Text() != before) {
        result.changed = true;
        m_dirty = true;
    }
    return result;
}

void CTextField::Redraw() {
    m_dirty = false;
    if (!m_text) return;
    const std::string text = m_edit.Text();
    // Byte offsets of the selection in the script's encoding.
    auto offset = [&](size_t chars) {
        size_t bytes = 0;
        std::string_view rest = text;
        for (size_t i = 0; i < chars && !rest.empty(); ++i) {
            const size_t n = CharLength(rest, m_services.encoding);
            bytes += n;
            rest.remove_prefix(n);
        }
        return bytes;
    };
    // The font as it was before any run changed it; each run starts from this copy.
    const CFontProperty plain = m_text->GetFontProperty();
    auto add = [&](std::string_view part, uint32_t colour, int style) {
        if (part.empty()) return;
        CFontProperty property = plain;
        property.color = colour;
        property.style = style;
        m_text->SetFontProperty(property);
        m_text->AddText(part);
    };
    const std::string composition = m_edit.Composition().empty()
                                        ? std::string()
                                        : platform::ConvertCharsetLenient(m_edit.Composition(), "UTF-8",
                                                                          platform::CharsetName(m_services.encoding));
    const size_t caretChar = m_edit.Caret();
    // Draws the characters [firstChar, lastChar): the text, the selection
    // in its colour, and at the caret the composition and a bar.
    auto draw = [&](size_t firstChar, size_t lastChar) {
        const size_t first = offset(firstChar), last = offset(lastChar);
        // Clamping makes the parts outside the window empty. With a window of bytes 10 to 50 and a
        // selection of 5 to 20, the runs are 10-10, 10-20 and 20-50.
        const size_t start = std::clamp(offset(m_edit.SelectionStart()), first, last);
        const size_t end = std::clamp(offset(m_edit.SelectionEnd()), first, last);
        const size_t caret = offset(caretChar);
        struct SRun {
            size_t from, to;
            uint32_t colour;
        };
        const SRun runs[] = {{first, start, kTextColour}, {start, end, kSelectedColour}, {end, last, kTextColour}};
        m_text->ClearPage();
        // Runs can share a start: with an empty selection at the caret, the second and third both
        // begin there, and the bar must appear once. It is drawn at run starts only, so the caret
        // has to be the window's start or an end of the selection.
        bool caretShown = false;
        for (const SRun& run : runs) {
            if (!caretShown && run.from == caret) {
                caretShown = true;
                add(composition, kTextColour, font_style::kUnderline);
                add("|", kTextColour, 0);
            }
            add(std::string_view(text).substr(run.from, run.to - run.from), run.colour, 0);
        }
    };
    // One line shows: characters before and after the caret that would
    // wrap are left out, as the box scrolls with the caret.
    constexpr size_t kReach = 256;
    // Bounds the measuring below: a caret at 300 in 1000 characters starts with 44 to 556.
    size_t firstChar = caretChar > kReach ? caretChar - kReach : 0;
    size_t lastChar = std::min(m_edit.Length(), caretChar + kReach);
    const int room = m_width - 6;
    // Every draw refills the page, so the width measured next is that of the remaining characters.
    // They go from the front up to the caret first, then from the back.
    draw(firstChar, lastChar);
    while (m_text->GetTextWidth() > room && firstChar < caretChar) draw(++firstChar, lastChar);
    while (m_text->GetTextWidth() > room && lastChar > caretChar) draw(firstChar, --lastChar);
    // Must come before CentreLine, which writes back the property it reads, and before the next
    // Redraw, which would take the last run's colour as plain.
    m_text->SetFontProperty(plain);
    m_text->FinishShow();
    CentreLine(*m_text, m_y, m_height);
}

void CTextField::OnRender(const CMatrix2D& world, float alpha, int) {
    if (m_dirty) Redraw();
    // The background covers all of the border but one pixel on each side, so it has to be drawn
    // second.
    if (m_border) m_border->Render(world, alpha);
    if (m_background) m_background->Render(world, alpha);
    if (m_text) m_text->Render(world, alpha);
}

}  // namespace velmora
