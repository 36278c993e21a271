#include "script/script_parser.h"

#include <cstddef>
#include <cstring>

#include "base/encoding.h"

namespace velmora {

namespace {

// Parsing stops at the first zero byte, as for a zero-terminated buffer.
std::string_view BeforeZero(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

CScriptParser::CScriptParser() {
    m_source.assign(1, '\0');
    m_cursor = m_end = m_source.data();
    SetEscapeChar('\\');
}

void CScriptParser::SetSource(std::string_view text, int encoding) {
    // *m_end is always a readable zero.
    m_source = BeforeZero(text);
    m_cursor = m_source.data();
    m_end = m_cursor + m_source.size();
    m_line = 1;
    m_lineHead = 1;
    m_encoding = encoding;
}

void CScriptParser::SetClass(char ch, uint8_t flag, bool on) {
    uint8_t& c = m_classes[static_cast<uint8_t>(ch)];
    c = on ? (c | flag) : (c & ~flag);
}

void CScriptParser::SetSingleCharTags(std::string_view chars) {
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
    m_lineHeads += ch;
    SetClass(ch, kLineHead, true);
}

void CScriptParser::SetTagBracket(char open, char close) {
    m_brackets[open] = close;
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

void CScriptParser::AdvanceChar() {
    if (m_cursor >= m_end) return;
    const size_t n = CharLength(std::string_view(m_cursor, static_cast<size_t>(m_end - m_cursor)), m_encoding);
    Advance();
    // Further bytes are stepped over without being looked at.
    m_cursor += n - 1;
}

void CScriptParser::Skip(size_t n) {
    for (size_t i = 0; i < n && m_cursor < m_end; ++i) Advance();
}

bool CScriptParser::StartsWith(std::string_view text) const {
    return static_cast<size_t>(m_end - m_cursor) >= text.size() && std::memcmp(m_cursor, text.data(), text.size()) == 0;
}

bool CScriptParser::SkipIgnorable(bool skipSpaces, bool skipNewlines) {
    bool skipped = false;
    while (m_cursor < m_end) {
        const char c = *m_cursor;
        if (c == '\t' || c == '\r') {
            // Not Advance: these keep the line-head state.
            ++m_cursor;
        } else if ((c == ' ' && skipSpaces) || (c == '\n' && skipNewlines)) {
            Advance();
        } else if (!Has(c, kCommentStart)) {
            break;
        } else {
            bool comment = false;
            for (const auto& prefix : m_lineComments) {
                if (!prefix.empty() && StartsWith(prefix)) {
                    while (m_cursor < m_end && *m_cursor != '\n') AdvanceChar();
                    comment = true;
                    break;
                }
            }
            if (!comment) {
                for (const auto& [open, close] : m_blockComments) {
                    if (open.empty() || !StartsWith(open)) continue;
                    Skip(open.size());
                    while (m_cursor < m_end && !(close.empty() || StartsWith(close))) AdvanceChar();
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

void CScriptParser::ReadUntil(std::string_view delimiters, std::string& out) { ReadRun(delimiters, out, false); }

void CScriptParser::ReadToken(std::string_view delimiters, std::string& out) { ReadRun(delimiters, out, true); }

void CScriptParser::ReadRun(std::string_view delimiters, std::string& out, bool stopAtIgnorable) {
    const char* run = m_cursor;
    while (m_cursor < m_end) {
        if (stopAtIgnorable) {
            const char* before = m_cursor;
            if (SkipIgnorable(false, false)) {
                out.append(run, before);
                return;
            }
            if (m_cursor >= m_end) break;
        }
        const char c = *m_cursor;
        if (c == m_escape) {
            out.append(run, m_cursor);
            Advance();
            run = m_cursor;
            AdvanceChar();  // taken literally, never a delimiter
            continue;
        }
        if (delimiters.find(c) != std::string_view::npos) break;
        AdvanceChar();
    }
    out.append(run, m_cursor);
}

void CScriptParser::Parse() {
    while (m_cursor < m_end) {
        const char* before = m_cursor;
        SkipIgnorable(false, false);
        if (m_cursor >= m_end) break;
        const char c = *m_cursor;
        if (Has(c, kSingleChar)) {
            OnSingleCharTag(c);
            Advance();
        } else if (Has(c, kOpenBracket)) {
            Advance();
            ParseTag(c);
        } else if (c != '\n') {
            if (c != m_escape && m_lineHead != 0 && Has(c, kLineHead)) {
                Advance();
                ParseLineCommand(c);
            } else if (c != m_escape && m_lineHead != 0 && m_lineTags &&
                       ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '&')) {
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

void CScriptParser::ParseText() {
    if (m_lineHead != 0) OnLineHead();
    std::string run;
    const char* piece = m_cursor;
    const char* last = nullptr;
    size_t lastLength = 0;
    while (true) {
        const char* before = m_cursor;
        if (SkipIgnorable(false, false)) {
            run.append(piece, before);
            piece = m_cursor;
            continue;
        }
        if (m_cursor >= m_end) {
            run.append(piece, m_cursor);
            OnText(run);
            return;
        }
        const char c = *m_cursor;
        if (Has(c, kSingleChar | kOpenBracket)) {
            run.append(piece, m_cursor);
            OnText(run);
            return;
        }
        if (c == m_escape) {
            run.append(piece, m_cursor);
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
            run.append(piece, m_cursor);
            const std::string lastChar = last ? std::string(last, lastLength) : std::string();
            OnText(run);
            OnTextEnd(lastChar);
            Advance();
            return;
        }
        last = m_cursor;
        AdvanceChar();
        lastLength = static_cast<size_t>(m_cursor - last);
    }
}

void CScriptParser::ParseTag(char openChar) {
    const auto bracket = m_brackets.find(openChar);
    const char close = bracket == m_brackets.end() ? ']' : bracket->second;
    const char nameDelims[] = {' ', '\n', close, '\0'};
    const char keyDelims[] = {' ', '\n', '=', close, '\0'};

    SkipIgnorable(true, false);
    std::string name;
    ReadToken(nameDelims, name);
    Params params;
    if (m_cursor < m_end && *m_cursor == close) {
        Advance();
        if (!name.empty()) OnTag(openChar, close, name, params);
        return;
    }
    SkipIgnorable(true, true);
    int position = 0;
    while (m_cursor < m_end) {
        std::string key;
        ReadToken(keyDelims, key);
        if (m_cursor >= m_end) break;
        if (*m_cursor == close) {
            if (!key.empty()) params[std::to_string(position)] = key;
            Advance();
            OnTag(openChar, close, name, params);
            return;
        }
        if (*m_cursor != '=') SkipIgnorable(true, true);
        if (m_cursor < m_end && *m_cursor == '=') {
            Advance();
            SkipIgnorable(true, true);
            std::string value;
            if (m_cursor < m_end && *m_cursor == '"') {
                Advance();
                ReadUntil("\"", value);
                Advance();
            } else {
                ReadToken(nameDelims, value);
                if (m_cursor < m_end && *m_cursor == close) {
                    if (!key.empty()) params[key] = std::move(value);
                    Advance();
                    OnTag(openChar, close, name, params);
                    return;
                }
            }
            if (!key.empty()) params[key] = std::move(value);
            SkipIgnorable(true, true);
        } else if (!key.empty()) {
            params[std::to_string(position++)] = std::move(key);
        }
    }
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

void CScriptParser::ParseLineCommand(char headChar) {
    SkipIgnorable(true, false);
    std::string name;
    ReadToken(" \n", name);
    std::vector<std::string> args;
    if (m_cursor < m_end && *m_cursor != '\n') {
        SkipIgnorable(true, false);
        while (true) {
            std::string arg;
            ReadUntil(",\r\n", arg);
            args.push_back(std::move(arg));
            if (m_cursor >= m_end || *m_cursor != ',') {
                const int endLine = m_line;
                Advance();
                CallLineCommand(headChar, endLine, name, args);
                return;
            }
            Advance();
        }
    }
    const int endLine = m_line;
    if (m_cursor < m_end) Advance();
    if (!name.empty()) CallLineCommand(headChar, endLine, name, args);
}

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
