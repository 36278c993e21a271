/*
 * Splits script text into tags, line commands, text runs and blank lines, and reports each through
 * an On... hook. The setters record the syntax as flag bits per byte in m_classes; SetSource then
 * supplies the text and Parse walks it with m_cursor, choosing a construct by the class of the
 * next byte. The scanning helpers share m_cursor, m_line and m_lineHead, so any of them that moves
 * the cursor must keep the other two right. A hook may call InsertText to have other text parsed
 * on the spot before the source continues.
 */
#include "script/script_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/encoding.h"

namespace velmora {

namespace {

// Parsing stops at the first zero byte, as for a zero-terminated buffer.
std::string_view BeforeZero(std::string_view text) { return text.substr(0, text.find('\0')); }

// Appends a piece; a first piece is taken at its exact size, as parsed
// strings are mostly kept as they are read.
void AppendPiece(std::string& out, const char* first, const char* last) {
    if (first == last) return;
    if (out.empty()) {
        out = std::string(first, last);
    } else {
        out.append(first, last);
    }
}

}  // namespace

CScriptParser::CScriptParser() {
    // Gives the cursor a readable zero to stand on, so Parse before SetSource finds an empty text.
    m_source.assign(1, '\0');
    m_cursor = m_end = m_source.data();
    SetClass('\t', kTabOrReturn, true);
    SetClass('\r', kTabOrReturn, true);
    SetClass('\n', kNewline, true);
    SetCharLengths(m_encoding);
    SetEscapeChar('\\');
}

// Character length by first byte: the further bytes IsLeadByte reports, plus one. No entry is
// meant to be 0, since the scans step by these lengths.
void CScriptParser::SetCharLengths(int encoding) {
    for (int b = 0; b < 256; ++b) {
        int extra = 0;
        IsLeadByte(static_cast<uint8_t>(b), encoding, extra);
        m_charLengths[static_cast<size_t>(b)] = static_cast<uint8_t>(extra + 1);
    }
}

// Replaces the text that earlier views and cursors point into, so none of them may be used
// afterwards.
void CScriptParser::SetSource(std::string_view text, int encoding) {
    // *m_end is always a readable zero.
    m_source = BeforeZero(text);
    m_cursor = m_source.data();
    m_end = m_cursor + m_source.size();
    m_line = 1;
    m_lineHead = 1;
    m_encoding = encoding;
    SetCharLengths(encoding);
}

// Flags are independent bits: one byte can be a line-head command and a comment start at once, and
// clearing one leaves the other.
void CScriptParser::SetClass(char ch, uint8_t flag, bool on) {
    uint8_t& c = m_classes[static_cast<uint8_t>(ch)];
    c = on ? (c | flag) : (c & ~flag);
}

void CScriptParser::SetSingleCharTags(std::string_view chars) {
    // The old characters lose their flag before the new ones gain it, so a character in both sets
    // ends up flagged.
    for (char c : m_singleChars) SetClass(c, kSingleChar, false);
    m_singleChars = chars;
    for (char c : m_singleChars) SetClass(c, kSingleChar, true);
}

void CScriptParser::SetLineHeadCommands(std::string_view chars) {
    for (char c : m_lineHeads) SetClass(c, kLineHead, false);
    m_lineHeads = chars;
    for (char c : m_lineHeads) SetClass(c, kLineHead, true);
}

void CScriptParser::AddLineHeadCommand(char ch) {
    // Also kept in the list, so that a later SetLineHeadCommands clears its flag.
    m_lineHeads += ch;
    SetClass(ch, kLineHead, true);
}

// Bracket pairs add up; a second call with the same open character just replaces its closing one.
void CScriptParser::SetTagBracket(char open, char close) {
    m_closeBrackets[static_cast<uint8_t>(open)] = close;
    SetClass(open, kOpenBracket, true);
}

void CScriptParser::SetLineComments(std::vector<std::string> prefixes) {
    m_lineComments = std::move(prefixes);
    MarkCommentStarts();
}

void CScriptParser::SetBlockComments(std::vector<std::pair<std::string, std::string>> delimiters) {
    m_blockComments = std::move(delimiters);
    MarkCommentStarts();
}

void CScriptParser::MarkCommentStarts() {
    for (auto& c : m_classes) c &= ~kCommentStart;
    for (const auto& p : m_lineComments)
        if (!p.empty()) SetClass(p[0], kCommentStart, true);
    for (const auto& [open, close] : m_blockComments)
        if (!open.empty()) SetClass(open[0], kCommentStart, true);
}

void CScriptParser::SetEscapeChar(char ch) {
    SetClass(m_escape, kEscape, false);
    m_escape = ch;
    SetClass(m_escape, kEscape, true);
}

// m_lineHead counts the newlines since the last other character and is nonzero at the head of a
// line. In "a\n\nb" it is 0 at the first newline and 1 at the second, which is how Parse tells a
// blank line. At the end of the text this does nothing, so callers may step past a delimiter that
// is missing.
void CScriptParser::Advance() {
    if (m_cursor >= m_end) return;
    if (*m_cursor == '\n') {
        ++m_line;
        ++m_lineHead;
    } else {
        m_lineHead = 0;
    }
    ++m_cursor;
}

// Steps over a whole character, because in encodings such as Shift-JIS a trailing byte can equal a
// backslash. A character cut off by the end of the text counts as the bytes that are left.
void CScriptParser::AdvanceChar() {
    if (m_cursor >= m_end) return;
    const size_t n =
        std::min<size_t>(m_charLengths[static_cast<uint8_t>(*m_cursor)], static_cast<size_t>(m_end - m_cursor));
    Advance();
    // Further bytes are stepped over without being looked at.
    m_cursor += n - 1;
}

void CScriptParser::Skip(size_t n) {
    for (size_t i = 0; i < n && m_cursor < m_end; ++i) Advance();
}

// Moves over whole characters until a byte of a stop class or a delimiter, and returns where the
// last one began, or null if nothing was skipped. It does not count lines, so stop must include
// kNewline.
const char* CScriptParser::SkipPlain(uint8_t stop, const ByteSet& delimiters) {
    const char* p = m_cursor;
    const char* last = nullptr;
    while (p < m_end) {
        const auto b = static_cast<uint8_t>(*p);
        if ((m_classes[b] & stop) != 0 || InSet(delimiters, *p)) break;
        last = p;
        // Further bytes of the last character may run past the end.
        const size_t length = m_charLengths[b];
        p = length < static_cast<size_t>(m_end - p) ? p + length : m_end;
    }
    if (last) {
        m_cursor = p;
        m_lineHead = 0;
    }
    return last;
}

// An empty text matches everywhere, so callers that look for comment marks rule it out first.
bool CScriptParser::StartsWith(std::string_view text) const {
    return static_cast<size_t>(m_end - m_cursor) >= text.size() && std::memcmp(m_cursor, text.data(), text.size()) == 0;
}

// Skips tabs, carriage returns and comments, plus spaces and newlines on request, and tells
// whether it moved. Comment characters clear m_lineHead as other characters do, so a line holding
// just a "//" comment is not reported as blank.
bool CScriptParser::SkipIgnorableRun(bool skipSpaces, bool skipNewlines) {
    bool skipped = false;
    while (m_cursor < m_end) {
        const char c = *m_cursor;
        if (Has(c, kTabOrReturn)) {
            // Not Advance: these keep the line-head state.
            ++m_cursor;
        } else if ((c == ' ' && skipSpaces) || (c == '\n' && skipNewlines)) {
            Advance();
        } else if (!Has(c, kCommentStart)) {
            break;
        } else {
            bool comment = false;
            // The first byte is compared before the call: most characters
            // of the class start no comment ("[/if]").
            for (const auto& prefix : m_lineComments) {
                if (!prefix.empty() && prefix[0] == c && StartsWith(prefix)) {
                    // Stops before the newline, which still ends the line for the caller.
                    SkipPlain(kNewline, ByteSet{});
                    comment = true;
                    break;
                }
            }
            if (!comment) {
                for (const auto& [open, close] : m_blockComments) {
                    if (open.empty() || open[0] != c || !StartsWith(open)) continue;
                    Skip(open.size());
                    // An unclosed comment runs to the end of the text; an empty closing mark ends
                    // it right after the opening one.
                    while (m_cursor < m_end && !(close.empty() || (*m_cursor == close[0] && StartsWith(close))))
                        AdvanceChar();
                    Skip(close.size());
                    comment = true;
                    break;
                }
            }
            if (!comment) break;
        }
        skipped = true;
    }
    return skipped;
}

// Reads up to a delimiter, keeping tabs and comment marks as part of the text.
void CScriptParser::ReadUntil(std::string_view delimiters, std::string& out) {
    ReadRun(MakeByteSet(delimiters), out, false);
}

// Unlike ReadUntil, also ends at a tab, carriage return or comment, which is skipped.
void CScriptParser::ReadToken(std::string_view delimiters, std::string& out) {
    ReadRun(MakeByteSet(delimiters), out, true);
}

// Hands the run to sink in pieces, split where an escape character is left out: with ']' as
// delimiter, a\]b arrives as "a" and "]b". The delimiter stays under the cursor for the caller to
// examine. Pieces can be empty, and a newline not among the delimiters becomes part of the run.
template <class Sink>
void CScriptParser::ScanRun(const ByteSet& delimiterSet, bool stopAtIgnorable, Sink&& sink) {
    const uint8_t stop = kEscape | kNewline | (stopAtIgnorable ? kTabOrReturn | kCommentStart : 0);
    const char* run = m_cursor;
    while (m_cursor < m_end) {
        SkipPlain(stop, delimiterSet);
        if (m_cursor >= m_end) break;
        // What stopped the run, in order: something ignorable, the escape,
        // a delimiter; anything else is an ordinary character after all.
        if (stopAtIgnorable) {
            const char* before = m_cursor;
            // The piece ends where the ignorable part began, though the cursor is already behind
            // it.
            if (SkipIgnorable(false, false)) {
                sink(run, before);
                return;
            }
        }
        const char c = *m_cursor;
        if (c == m_escape) {
            sink(run, m_cursor);
            Advance();
            run = m_cursor;
            AdvanceChar();  // taken literally, never a delimiter
            continue;
        }
        if (InSet(delimiterSet, c)) break;
        // Reached for a newline that is no delimiter, or a comment-start byte that opens no
        // comment.
        AdvanceChar();
    }
    sink(run, m_cursor);
}

void CScriptParser::ReadRun(const ByteSet& delimiterSet, std::string& out, bool stopAtIgnorable) {
    ScanRun(delimiterSet, stopAtIgnorable,
            [&out](const char* first, const char* last) { AppendPiece(out, first, last); });
}

// Without escapes the result points straight into the text and nothing is copied; otherwise the
// pieces are joined in a kept string. Such a view lasts until m_keptPiecesUsed is reset and the
// string is handed out again.
std::string_view CScriptParser::ReadRunView(const ByteSet& delimiterSet, bool stopAtIgnorable) {
    // The first piece, as a view; pieces always point into text.
    std::string_view first;
    std::string* joined = nullptr;
    ScanRun(delimiterSet, stopAtIgnorable, [&](const char* from, const char* to) {
        const std::string_view piece(from, static_cast<size_t>(to - from));
        // Tests the pointer, not the length: an empty first piece, as from a leading escape, still
        // counts as the first.
        if (first.data() == nullptr) {
            first = piece;
            return;
        }
        if (!joined) {
            joined = &KeptPiece();
            joined->assign(first);
        }
        joined->append(piece);
    });
    return joined ? std::string_view(*joined) : first;
}

// Hands out strings that are reused from tag to tag. Views of earlier pieces are still held while
// later ones are added, so the container must leave its elements in place as it grows.
std::string& CScriptParser::KeptPiece() {
    if (m_keptPiecesUsed == m_keptPieces.size()) m_keptPieces.emplace_back();
    std::string& piece = m_keptPieces[m_keptPiecesUsed++];
    piece.clear();
    return piece;
}

void CScriptParser::Parse() {
    while (m_cursor < m_end) {
        const char* before = m_cursor;
        SkipIgnorable(false, false);
        if (m_cursor >= m_end) break;
        const char c = *m_cursor;
        if (Has(c, kSingleChar)) {
            // The hook runs with the cursor still on the character; text it inserts is parsed
            // first, and the cursor is then back here.
            OnSingleCharTag(c);
            Advance();
        } else if (Has(c, kOpenBracket)) {
            Advance();
            ParseTag(c);
        } else if (c != '\n') {
            // An escape at the head of a line always starts text, even if the same character is a
            // line-head command.
            if (c != m_escape && m_lineHead != 0 && Has(c, kLineHead)) {
                Advance();
                ParseLineCommand(c);
            } else if (c != m_escape && m_lineHead != 0 && m_lineTags &&
                       ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '&')) {
                // Nothing is consumed first, as the letter or '&' belongs to the command name; 0
                // tells the hook there was no head character.
                ParseLineCommand(0);
            } else {
                ParseText();
            }
        } else {
            if (m_lineHead != 0) OnBlankLine();
            Advance();
        }
        // Every construct consumes something; make sure of it.
        if (m_cursor == before) AdvanceChar();
    }
}

// Collects one run of text up to a tag, a newline or the end. Tabs, carriage returns and comments
// drop out, so "a", a tab and "b" arrive as "ab". OnTextEnd follows OnText only when a newline
// ends the run.
void CScriptParser::ParseText() {
    m_textStart = m_cursor;
    if (m_lineHead != 0) OnLineHead();
    std::string run;
    const char* piece = m_cursor;
    const char* last = nullptr;
    size_t lastLength = 0;
    constexpr uint8_t kTextStop = kTabOrReturn | kCommentStart | kSingleChar | kOpenBracket | kEscape | kNewline;
    while (true) {
        if (const char* plain = SkipPlain(kTextStop, ByteSet{})) {
            last = plain;
            lastLength = static_cast<size_t>(m_cursor - plain);
        }
        const char* before = m_cursor;
        if (SkipIgnorable(false, false)) {
            AppendPiece(run, piece, before);
            piece = m_cursor;
            continue;
        }
        if (m_cursor >= m_end) {
            AppendPiece(run, piece, m_cursor);
            OnText(run);
            return;
        }
        const char c = *m_cursor;
        if (Has(c, kSingleChar | kOpenBracket)) {
            AppendPiece(run, piece, m_cursor);
            OnText(run);
            return;
        }
        if (c == m_escape) {
            // The escape character is left out and the next one taken whole, so an escaped bracket
            // or newline stays in the run.
            AppendPiece(run, piece, m_cursor);
            Advance();
            piece = m_cursor;
            if (m_cursor < m_end) {
                last = m_cursor;
                AdvanceChar();
                lastLength = static_cast<size_t>(m_cursor - last);
            }
            continue;
        }
        if (c == '\n') {
            AppendPiece(run, piece, m_cursor);
            // The whole last character, which may be several bytes long.
            const std::string lastChar = last ? std::string(last, lastLength) : std::string();
            OnText(run);
            OnTextEnd(lastChar);
            // Consumed after the hooks, so that they still see the line number of the text.
            Advance();
            return;
        }
        last = m_cursor;
        AdvanceChar();
        lastLength = static_cast<size_t>(m_cursor - last);
    }
}

// Expects the cursor just behind the opening bracket. The tag [bg file="a b" fade] yields the name
// "bg", the entry file with "a b", and "fade" under the key "0", since words without '=' are
// numbered from 0.
void CScriptParser::ParseTag(char openChar) {
    const char close = Has(openChar, kOpenBracket) ? m_closeBrackets[static_cast<uint8_t>(openChar)] : ']';
    const char nameChars[] = {' ', '\n', close};
    const char keyChars[] = {' ', '\n', '=', close};
    const ByteSet nameDelims = MakeByteSet({nameChars, sizeof nameChars});
    const ByteSet keyDelims = MakeByteSet({keyChars, sizeof keyChars});
    static constexpr ByteSet kQuote = MakeByteSet("\"");

    SkipIgnorable(true, false);
    // Views taken for the last tag are no longer needed: its parameters
    // were copied before its hook ran.
    m_keptPiecesUsed = 0;
    const std::string name(ReadRunView(nameDelims, true));
    Params params;
    if (m_cursor < m_end && *m_cursor == close) {
        Advance();
        if (!name.empty()) OnTag(openChar, close, name, params);
        return;
    }
    // A hook may parse inserted text, and with it tags of its own.
    std::vector<std::pair<std::string_view, std::string_view>> entries = std::move(m_tagEntries);
    entries.clear();
    const auto finish = [&] {
        // The order matters: params gets its copies while the views are valid, and the buffer goes
        // back before the hook, which may parse further tags.
        params.Assign(entries);
        m_tagEntries = std::move(entries);
        OnTag(openChar, close, name, params);
    };
    // The digits are stored in a kept piece, because the entry holds just a view of them.
    const auto numbered = [this](int position) -> std::string_view { return KeptPiece() = std::to_string(position); };
    SkipIgnorable(true, true);
    int position = 0;
    while (m_cursor < m_end) {
        const std::string_view key = ReadRunView(keyDelims, true);
        if (m_cursor >= m_end) break;
        if (*m_cursor == close) {
            if (!key.empty()) entries.emplace_back(numbered(position), key);
            Advance();
            return finish();
        }
        // Allows blanks before the '='. If none follows, the word is a positional parameter.
        if (*m_cursor != '=') SkipIgnorable(true, true);
        if (m_cursor < m_end && *m_cursor == '=') {
            Advance();
            SkipIgnorable(true, true);
            std::string_view value;
            if (m_cursor < m_end && *m_cursor == '"') {
                Advance();
                // Within quotes spaces, newlines, tabs and comment marks are all kept; a quote
                // needs the escape character.
                value = ReadRunView(kQuote, false);
                Advance();
            } else {
                // '=' does not end a value, so a=b=c gives a the value "b=c".
                value = ReadRunView(nameDelims, true);
                if (m_cursor < m_end && *m_cursor == close) {
                    if (!key.empty()) entries.emplace_back(key, value);
                    Advance();
                    return finish();
                }
            }
            if (!key.empty()) entries.emplace_back(key, value);
            SkipIgnorable(true, true);
        } else if (!key.empty()) {
            entries.emplace_back(numbered(position++), key);
        }
    }
    m_tagEntries = std::move(entries);
    // The text ended inside the tag: it is dropped.
}

void CScriptParser::CallLineCommand(char headChar, int endLine, const std::string& name,
                                    const std::vector<std::string>& args) {
    // Report the line the command stands on, not the one after its newline.
    const int after = m_line;
    m_line = endLine;
    OnLineCommand(headChar, name, args);
    m_line += after - endLine;
}

// Reads a name and comma-separated arguments to the end of the line. Blanks after a comma are
// kept: "cmd 1, 2" gives "1" and " 2", and "cmd 1," gives "1" and an empty argument.
void CScriptParser::ParseLineCommand(char headChar) {
    SkipIgnorable(true, false);
    std::string name;
    static constexpr ByteSet kNameEnd = MakeByteSet(" \n");
    static constexpr ByteSet kArgumentEnd = MakeByteSet(",\r\n");
    ReadRun(kNameEnd, name, true);
    std::vector<std::string> args;
    if (m_cursor < m_end && *m_cursor != '\n') {
        SkipIgnorable(true, false);
        while (true) {
            std::string arg;
            ReadRun(kArgumentEnd, arg, false);
            args.push_back(std::move(arg));
            if (m_cursor >= m_end || *m_cursor != ',') {
                const int endLine = m_line;
                // Steps over the newline, or over just the carriage return of a "\r\n" pair. Parse
                // then meets the newline with m_lineHead at 0 and reports no blank line.
                Advance();
                CallLineCommand(headChar, endLine, name, args);
                return;
            }
            Advance();
        }
    }
    const int endLine = m_line;
    if (m_cursor < m_end) Advance();
    // A head character with nothing after it is dropped without a call.
    if (!name.empty()) CallLineCommand(headChar, endLine, name, args);
}

// Parses text at once with the current syntax, then resumes at the saved position. Calls made
// while inserted text is being parsed are ignored. The saved pointers refer to the outer text, so
// hooks must not replace the source meanwhile.
void CScriptParser::InsertText(const std::string& text) {
    if (m_inserting) return;
    // Own copy: a directive in the text may replace the string it came from.
    const std::string inserted = text;
    const char* savedCursor = m_cursor;
    const char* savedEnd = m_end;
    const char* savedTextStart = m_textStart;
    const int savedHead = m_lineHead;
    // Inserted text is not part of the file: its newlines count no lines.
    const int savedLine = m_line;
    m_cursor = inserted.c_str();
    m_end = m_cursor + BeforeZero(inserted).size();
    // The inserted text starts as if at the head of a line, so line commands work in it; the outer
    // state returns below.
    m_lineHead = 1;
    m_inserting = true;
    Parse();
    m_inserting = false;
    m_cursor = savedCursor;
    m_end = savedEnd;
    m_textStart = savedTextStart;
    m_lineHead = savedHead;
    m_line = savedLine;
}

}  // namespace velmora
