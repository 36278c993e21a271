/*
 * Keeps a single line of text as a list of characters, each in the script's encoding and in UTF-8,
 * so caret and selection count characters, not bytes. Insert and SetText split and convert their
 * input, ask Fits, then store through Put; removal goes through DeleteSelection. Both paths must
 * keep m_bytes equal to the sum of the native lengths, as Fits relies on it. Caret and anchor stay
 * within 0 and the character count, and are equal when nothing is selected.
 */
#include "ui/edit_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/encoding.h"
#include "base/utf8.h"
#include "platform/charset.h"

namespace velmora {

namespace {

// A character of the script's encoding as UTF-8; nullopt when it has no
// UTF-8 form.
std::optional<std::string> ToUtf8Char(std::string_view native, int encoding) {
    if (encoding == ENCODING_UTF8) {
        uint32_t code = 0;
        // Refused unless the one decoded character covers all the bytes given.
        if (DecodeUtf8(native, code) != native.size()) return std::nullopt;
        return std::string(native);
    }
    return platform::ConvertCharset(native, platform::CharsetName(encoding), "UTF-8");
}

}  // namespace

CEditText::CEditText(int encoding, size_t maxChars) : m_encoding(encoding), m_maxChars(maxChars) {}

bool CEditText::Fits(const SChar& c) const {
    if (m_maxChars != 0 && m_chars.size() >= m_maxChars) return false;
    return m_bytes + c.native.size() <= kMaxBytes;
}

// The caller checks Fits first. Caret and anchor both end up behind the new character, so no
// selection remains.
void CEditText::Put(SChar c) {
    m_bytes += c.native.size();
    m_chars.insert(m_chars.begin() + std::ptrdiff_t(m_caret), std::move(c));
    m_anchor = ++m_caret;
}

void CEditText::SetText(std::string_view native) {
    m_chars.clear();
    m_bytes = 0;
    m_caret = m_anchor = 0;
    while (!native.empty()) {
        const size_t length = CharLength(native, m_encoding);
        const std::string_view one = native.substr(0, length);
        native.remove_prefix(length);
        std::optional<std::string> utf8 = ToUtf8Char(one, m_encoding);
        // Without a UTF-8 form the character shows as "?", but its native bytes are kept, so
        // Text() still returns them unchanged.
        SChar c{std::string(one), utf8 ? *utf8 : "?"};
        // Stops at the first character that does not fit, so the result is a prefix of the input;
        // Insert instead goes on.
        if (!Fits(c)) break;
        Put(std::move(c));
    }
}

size_t CEditText::Insert(std::string_view utf8) {
    // Done first, so the selection's room is free for the new text; it is gone even if every
    // character is then refused.
    DeleteSelection();
    size_t refused = 0;
    while (!utf8.empty()) {
        uint32_t code = 0;
        size_t length = DecodeUtf8(utf8, code);
        if (length == 0) {
            // A malformed byte is dropped on its own; what follows still
            // counts.
            utf8.remove_prefix(1);
            ++refused;
            continue;
        }
        const std::string_view one = utf8.substr(0, length);
        utf8.remove_prefix(length);
        // Control characters (a pasted line break, a tab) have no place in
        // a single line.
        if (code < 0x20 || code == 0x7F) {
            ++refused;
            continue;
        }
        std::optional<std::string> native =
            m_encoding == ENCODING_UTF8 ? std::optional<std::string>(std::string(one))
                                        : platform::ConvertCharset(one, "UTF-8", platform::CharsetName(m_encoding));
        if (!native || native->empty()) {
            ++refused;
            continue;
        }
        SChar c{std::move(*native), std::string(one)};
        // Later characters are still tried: with one byte left, a two-byte character is refused
        // but a one-byte one after it fits.
        if (!Fits(c)) {
            ++refused;
            continue;
        }
        Put(std::move(c));
    }
    return refused;
}

void CEditText::MoveCaret(int delta, bool select) {
    // The distance is ignored here: with 2 to 5 selected, a delta of -1 or -3 puts the caret at 2.
    if (!select && HasSelection() && delta != 0) {
        // An arrow collapses a selection to its side.
        m_caret = m_anchor = delta < 0 ? SelectionStart() : SelectionEnd();
        return;
    }
    // Computed as signed, so caret 2 with delta -5 gives -3 and is clamped to 0 instead of
    // wrapping.
    const auto target = std::clamp<std::ptrdiff_t>(std::ptrdiff_t(m_caret) + delta, 0, std::ptrdiff_t(m_chars.size()));
    m_caret = size_t(target);
    if (!select) m_anchor = m_caret;
}

void CEditText::Home(bool select) {
    m_caret = 0;
    if (!select) m_anchor = m_caret;
}

void CEditText::End(bool select) {
    m_caret = m_chars.size();
    if (!select) m_anchor = m_caret;
}

void CEditText::SelectAll() {
    m_anchor = 0;
    m_caret = m_chars.size();
}

void CEditText::DeleteSelection() {
    if (!HasSelection()) return;
    const size_t start = SelectionStart(), end = SelectionEnd();
    // The byte count is reduced while the characters still exist.
    for (size_t i = start; i < end; ++i) m_bytes -= m_chars[i].native.size();
    m_chars.erase(m_chars.begin() + std::ptrdiff_t(start), m_chars.begin() + std::ptrdiff_t(end));
    m_caret = m_anchor = start;
}

void CEditText::Backspace() {
    // Selects the one character before the caret and lets DeleteSelection remove it: caret 3
    // removes character 2 and ends at 2. At 0 nothing happens.
    if (!HasSelection() && m_caret > 0) m_anchor = m_caret - 1;
    DeleteSelection();
}

void CEditText::Delete() {
    if (!HasSelection() && m_caret < m_chars.size()) m_anchor = m_caret + 1;
    DeleteSelection();
}

std::string CEditText::SelectedUtf8() const {
    std::string out;
    for (size_t i = SelectionStart(); i < SelectionEnd(); ++i) out += m_chars[i].utf8;
    return out;
}

std::string CEditText::Text() const {
    std::string out;
    out.reserve(m_bytes);
    for (const SChar& c : m_chars) out += c.native;
    return out;
}

std::string CEditText::Utf8() const { return Utf8Before(m_chars.size()); }

std::string CEditText::Utf8Before(size_t count) const {
    std::string out;
    for (size_t i = 0; i < std::min(count, m_chars.size()); ++i) out += m_chars[i].utf8;
    return out;
}

bool CEditText::ApplyTextEvents(const std::vector<platform::STextEvent>& events) {
    for (const platform::STextEvent& e : events) {
        if (e.composition) {
            SetComposition(e.utf8, e.cursor);
        } else {
            // The committed text replaces the composition, which would otherwise show beside it.
            SetComposition("", 0);
            (void)Insert(e.utf8);
        }
    }
    return !events.empty();
}

void CEditText::SetComposition(std::string_view utf8, int cursor) {
    m_composition = utf8;
    m_compositionCursor = std::max(cursor, 0);
}

}  // namespace velmora
