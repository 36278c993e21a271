/*
 * Shows typed text in a message layer, redrawing the whole page on each change. Open sets the
 * default text; Poll feeds events and keys to the edit text and calls Redraw, which reports the
 * text and then draws it.
 */
#include "ui/ime.h"

#include "platform/charset.h"
#include "platform/key_state.h"

namespace velmora {

void CIme::Open(std::weak_ptr<CTextLayer> target, std::string_view text) {
    m_target = std::move(target);
    // Redraw returns early while this is set.
    m_done = false;
    m_edit.SetText(text);
    Redraw();
}

void CIme::Poll(const CKeyEdges& keys, const std::vector<platform::STextEvent>& events) {
    if (m_done) return;
    bool changed = m_edit.ApplyTextEvents(events);
    // During a composition, Backspace and Enter are left to the input method.
    if (m_edit.Composition().empty()) {
        if (keys.IsRepeated(platform::VK_BACK) && m_edit.Length() > 0) {
            m_edit.End(false);
            m_edit.Backspace();
            changed = true;
        }
        if (keys.IsPressed(platform::VK_RETURN)) {
            if (m_onChange) m_onChange(m_edit.Text());
            // Set before the handler runs, so a handler that calls Open again is not undone.
            m_done = true;
            if (m_onEnter) m_onEnter();
            return;
        }
    }
    if (changed) Redraw();
}

void CIme::Redraw() {
    std::shared_ptr<CTextLayer> target = m_target.lock();
    if (!target || m_done) return;
    if (m_onChange) m_onChange(m_edit.Text());
    target->ClearPage();
    const std::string text = m_edit.Text();
    if (!text.empty()) target->AddText(text);
    if (!m_edit.Composition().empty()) {
        const CFontProperty plain = target->GetFontProperty();
        CFontProperty underlined = plain;
        underlined.style |= font_style::kUnderline;
        target->SetFontProperty(underlined);
        target->AddText(platform::ConvertCharsetLenient(m_edit.Composition(), "UTF-8",
                                                        platform::CharsetName(target->GetEncoding())));
        // Restored so that the caret is not underlined.
        target->SetFontProperty(plain);
    }
    target->AddText("_");
    target->FinishShow();
}

}  // namespace velmora
