// The text of an edit box: characters held both in the script's encoding
// and as UTF-8, a caret and a selection anchor counted in characters, and
// the input method's composition. Typed text that the script's encoding
// cannot hold is refused character by character; the text is bounded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_input.h"

namespace velmora {

class CEditText {
public:
    // Typed text is held to this many bytes (in the script's encoding).
    static constexpr size_t kMaxBytes = size_t{64} << 10;

    // maxChars 0: only the byte bound holds.
    explicit CEditText(int encoding, size_t maxChars = 0);

    // Replaces the text with text in the script's encoding (as far as it
    // fits); the caret goes to its end.
    void SetText(std::string_view native);
    // Types UTF-8 at the caret in place of the selection. Returns how many
    // characters were refused (not convertible, malformed, or past the
    // bound).
    size_t Insert(std::string_view utf8);
    // delta characters left (< 0) or right; select keeps the anchor.
    void MoveCaret(int delta, bool select);
    void Home(bool select);
    void End(bool select);
    void SelectAll();
    // Removes the selection, else the character before (Backspace) or
    // after (Delete) the caret.
    void Backspace();
    void Delete();
    bool HasSelection() const { return m_caret != m_anchor; }
    std::string SelectedUtf8() const;
    void DeleteSelection();

    std::string Text() const;
    std::string Utf8() const;
    // The UTF-8 of the characters [0, count).
    std::string Utf8Before(size_t count) const;
    size_t Length() const { return m_chars.size(); }
    size_t Caret() const { return m_caret; }
    size_t Anchor() const { return m_anchor; }
    size_t SelectionStart() const { return m_caret < m_anchor ? m_caret : m_anchor; }
    size_t SelectionEnd() const { return m_caret < m_anchor ? m_anchor : m_caret; }

    // The composition in progress (UTF-8; empty when none) and its cursor
    // in characters.
    void SetComposition(std::string_view utf8, int cursor);
    const std::string& Composition() const { return m_composition; }
    // Applies what the input method delivered: committed text ends the
    // composition and is typed. True when there was anything.
    bool ApplyTextEvents(const std::vector<platform::STextEvent>& events);
    int CompositionCursor() const { return m_compositionCursor; }

private:
    struct SChar {
        std::string native;
        std::string utf8;
    };
    // True when the character fits the bounds after what is held.
    bool Fits(const SChar& c) const;
    void Put(SChar c);

    int m_encoding;
    size_t m_maxChars;
    std::vector<SChar> m_chars;
    size_t m_bytes = 0;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    std::string m_composition;
    int m_compositionCursor = 0;
};

}  // namespace velmora
