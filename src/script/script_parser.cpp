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
    source_.assign(1, '\0');
    cursor_ = end_ = source_.data();
    SetEscapeChar('\\');
}

void CScriptParser::SetSource(std::string_view text, int encoding) {
    // *end_ is always a readable zero.
    source_ = BeforeZero(text);
    cursor_ = source_.data();
    end_ = cursor_ + source_.size();
    line_ = 1;
    line_head_ = 1;
    encoding_ = encoding;
}

void CScriptParser::SetClass(char ch, uint8_t flag, bool on) {
    uint8_t& c = classes_[static_cast<uint8_t>(ch)];
    c = on ? (c | flag) : (c & ~flag);
}

void CScriptParser::SetSingleCharTags(std::string_view chars) {
    for (char c : single_chars_) SetClass(c, kSingleChar, false);
    single_chars_ = chars;
    for (char c : single_chars_) SetClass(c, kSingleChar, true);
}

void CScriptParser::SetLineHeadCommands(std::string_view chars) {
    for (char c : line_heads_) SetClass(c, kLineHead, false);
    line_heads_ = chars;
    for (char c : line_heads_) SetClass(c, kLineHead, true);
}

void CScriptParser::AddLineHeadCommand(char ch) {
    line_heads_ += ch;
    SetClass(ch, kLineHead, true);
}

void CScriptParser::SetTagBracket(char open, char close) {
    brackets_[open] = close;
    SetClass(open, kOpenBracket, true);
}

void CScriptParser::SetLineComments(std::vector<std::string> prefixes) {
    line_comments_ = std::move(prefixes);
    MarkCommentStarts();
}

void CScriptParser::SetBlockComments(std::vector<std::pair<std::string, std::string>> delimiters) {
    block_comments_ = std::move(delimiters);
    MarkCommentStarts();
}

void CScriptParser::MarkCommentStarts() {
    for (auto& c : classes_) c &= ~kCommentStart;
    for (const auto& p : line_comments_)
        if (!p.empty()) SetClass(p[0], kCommentStart, true);
    for (const auto& [open, close] : block_comments_)
        if (!open.empty()) SetClass(open[0], kCommentStart, true);
}

void CScriptParser::SetEscapeChar(char ch) {
    SetClass(escape_, kEscape, false);
    escape_ = ch;
    SetClass(escape_, kEscape, true);
}

void CScriptParser::Advance() {
    if (cursor_ >= end_) return;
    if (*cursor_ == '\n') {
        ++line_;
        ++line_head_;
    } else {
        line_head_ = 0;
    }
    ++cursor_;
}

void CScriptParser::AdvanceChar() {
    if (cursor_ >= end_) return;
    const size_t n = CharLength(std::string_view(cursor_, static_cast<size_t>(end_ - cursor_)), encoding_);
    Advance();
    // Further bytes are stepped over without being looked at.
    cursor_ += n - 1;
}

void CScriptParser::Skip(size_t n) {
    for (size_t i = 0; i < n && cursor_ < end_; ++i) Advance();
}

bool CScriptParser::StartsWith(std::string_view text) const {
    return static_cast<size_t>(end_ - cursor_) >= text.size() && std::memcmp(cursor_, text.data(), text.size()) == 0;
}

bool CScriptParser::SkipIgnorable(bool skipSpaces, bool skipNewlines) {
    bool skipped = false;
    while (cursor_ < end_) {
        const char c = *cursor_;
        if (c == '\t' || c == '\r') {
            // Not Advance: these keep the line-head state.
            ++cursor_;
        } else if ((c == ' ' && skipSpaces) || (c == '\n' && skipNewlines)) {
            Advance();
        } else if (!Has(c, kCommentStart)) {
            break;
        } else {
            bool comment = false;
            for (const auto& prefix : line_comments_) {
                if (!prefix.empty() && StartsWith(prefix)) {
                    while (cursor_ < end_ && *cursor_ != '\n') AdvanceChar();
                    comment = true;
                    break;
                }
            }
            if (!comment) {
                for (const auto& [open, close] : block_comments_) {
                    if (open.empty() || !StartsWith(open)) continue;
                    Skip(open.size());
                    while (cursor_ < end_ && !(close.empty() || StartsWith(close))) AdvanceChar();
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
    const char* run = cursor_;
    while (cursor_ < end_) {
        if (stopAtIgnorable) {
            const char* before = cursor_;
            if (SkipIgnorable(false, false)) {
                out.append(run, before);
                return;
            }
            if (cursor_ >= end_) break;
        }
        const char c = *cursor_;
        if (c == escape_) {
            out.append(run, cursor_);
            Advance();
            run = cursor_;
            AdvanceChar();  // taken literally, never a delimiter
            continue;
        }
        if (delimiters.find(c) != std::string_view::npos) break;
        AdvanceChar();
    }
    out.append(run, cursor_);
}

void CScriptParser::Parse() {
    while (cursor_ < end_) {
        const char* before = cursor_;
        SkipIgnorable(false, false);
        if (cursor_ >= end_) break;
        const char c = *cursor_;
        if (Has(c, kSingleChar)) {
            OnSingleCharTag(c);
            Advance();
        } else if (Has(c, kOpenBracket)) {
            Advance();
            ParseTag(c);
        } else if (c != '\n') {
            if (c != escape_ && line_head_ != 0 && Has(c, kLineHead)) {
                Advance();
                ParseLineCommand(c);
            } else if (c != escape_ && line_head_ != 0 && line_tags_ &&
                       ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '&')) {
                ParseLineCommand(0);
            } else {
                ParseText();
            }
        } else {
            if (line_head_ != 0) OnBlankLine();
            Advance();
        }
        // Every construct consumes something; make sure of it.
        if (cursor_ == before) AdvanceChar();
    }
}

void CScriptParser::ParseText() {
    if (line_head_ != 0) OnLineHead();
    std::string run;
    const char* piece = cursor_;
    const char* last = nullptr;
    size_t last_length = 0;
    while (true) {
        const char* before = cursor_;
        if (SkipIgnorable(false, false)) {
            run.append(piece, before);
            piece = cursor_;
            continue;
        }
        if (cursor_ >= end_) {
            run.append(piece, cursor_);
            OnText(run);
            return;
        }
        const char c = *cursor_;
        if (Has(c, kSingleChar | kOpenBracket)) {
            run.append(piece, cursor_);
            OnText(run);
            return;
        }
        if (c == escape_) {
            run.append(piece, cursor_);
            Advance();
            piece = cursor_;
            if (cursor_ < end_) {
                last = cursor_;
                AdvanceChar();
                last_length = static_cast<size_t>(cursor_ - last);
            }
            continue;
        }
        if (c == '\n') {
            run.append(piece, cursor_);
            const std::string last_char = last ? std::string(last, last_length) : std::string();
            OnText(run);
            OnTextEnd(last_char);
            Advance();
            return;
        }
        last = cursor_;
        AdvanceChar();
        last_length = static_cast<size_t>(cursor_ - last);
    }
}

void CScriptParser::ParseTag(char openChar) {
    const auto bracket = brackets_.find(openChar);
    const char close = bracket == brackets_.end() ? ']' : bracket->second;
    const char name_delims[] = {' ', '\n', close, '\0'};
    const char key_delims[] = {' ', '\n', '=', close, '\0'};

    SkipIgnorable(true, false);
    std::string name;
    ReadToken(name_delims, name);
    Params params;
    if (cursor_ < end_ && *cursor_ == close) {
        Advance();
        if (!name.empty()) OnTag(openChar, close, name, params);
        return;
    }
    SkipIgnorable(true, true);
    int position = 0;
    while (cursor_ < end_) {
        std::string key;
        ReadToken(key_delims, key);
        if (cursor_ >= end_) break;
        if (*cursor_ == close) {
            if (!key.empty()) params[std::to_string(position)] = key;
            Advance();
            OnTag(openChar, close, name, params);
            return;
        }
        if (*cursor_ != '=') SkipIgnorable(true, true);
        if (cursor_ < end_ && *cursor_ == '=') {
            Advance();
            SkipIgnorable(true, true);
            std::string value;
            if (cursor_ < end_ && *cursor_ == '"') {
                Advance();
                ReadUntil("\"", value);
                Advance();
            } else {
                ReadToken(name_delims, value);
                if (cursor_ < end_ && *cursor_ == close) {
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
    const int after = line_;
    line_ = endLine;
    OnLineCommand(headChar, name, args);
    line_ += after - endLine;
}

void CScriptParser::ParseLineCommand(char headChar) {
    SkipIgnorable(true, false);
    std::string name;
    ReadToken(" \n", name);
    std::vector<std::string> args;
    if (cursor_ < end_ && *cursor_ != '\n') {
        SkipIgnorable(true, false);
        while (true) {
            std::string arg;
            ReadUntil(",\r\n", arg);
            args.push_back(std::move(arg));
            if (cursor_ >= end_ || *cursor_ != ',') {
                const int end_line = line_;
                Advance();
                CallLineCommand(headChar, end_line, name, args);
                return;
            }
            Advance();
        }
    }
    const int end_line = line_;
    if (cursor_ < end_) Advance();
    if (!name.empty()) CallLineCommand(headChar, end_line, name, args);
}

void CScriptParser::InsertText(const std::string& text) {
    if (inserting_) return;
    // Own copy: a directive in the text may replace the string it came from.
    const std::string inserted = text;
    const char* saved_cursor = cursor_;
    const char* saved_end = end_;
    const char* saved_text_start = text_start_;
    const int saved_head = line_head_;
    // Inserted text is not part of the file: its newlines count no lines.
    const int saved_line = line_;
    cursor_ = inserted.c_str();
    end_ = cursor_ + BeforeZero(inserted).size();
    line_head_ = 1;
    inserting_ = true;
    Parse();
    inserting_ = false;
    cursor_ = saved_cursor;
    end_ = saved_end;
    text_start_ = saved_text_start;
    line_head_ = saved_head;
    line_ = saved_line;
}

}  // namespace velmora
