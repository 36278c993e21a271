// A character-driven scanner for tag languages: text runs, bracketed tags,
// one-character tags, line commands, comments and escapes. It recognises
// each construct by the character under the cursor and reports it through
// the hooks; a derived class decides what to build.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/tag_params.h"

namespace velmora {

class CScriptParser {
public:
    using Params = CTagParams;

    CScriptParser();
    virtual ~CScriptParser() = default;
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;

    // Takes a copy of the text; an embedded zero byte ends it.
    virtual void SetSource(std::string_view text, int encoding);
    virtual void Parse();

    int Encoding() const { return m_encoding; }

protected:
    virtual void OnSingleCharTag(char ch) {}
    // headChar is the line-head command character, or 0 for a line tag that
    // starts with a letter.
    virtual void OnLineCommand(char headChar, const std::string& name, const std::vector<std::string>& args) {}
    virtual void OnTag(char openChar, char closeChar, const std::string& name, Params& params) {}
    virtual void OnLineHead() {}
    // The hook may take the text (it is not used after the call).
    virtual void OnText(std::string& text) {}
    // lastChar: the whole byte sequence of the line's last character.
    virtual void OnTextEnd(const std::string& lastChar) {}
    virtual void OnBlankLine() {}

    void ParseLineCommand(char headChar);
    void ParseTag(char openChar);
    void ParseText();
    // Skips tabs, carriage returns, comments and, when asked, spaces and
    // newlines. True when anything was skipped.
    bool SkipIgnorable(bool skipSpaces, bool skipNewlines) {
        // Most calls find nothing to skip: decide that without a call.
        if (m_cursor >= m_end) return false;
        const char c = *m_cursor;
        if (!Has(c, kTabOrReturn | kCommentStart) && !(c == ' ' && skipSpaces) && !(c == '\n' && skipNewlines))
            return false;
        return SkipIgnorableRun(skipSpaces, skipNewlines);
    }
    // Appends up to (not including) a delimiter; escapes taken literally.
    void ReadUntil(std::string_view delimiters, std::string& out);
    // ReadUntil that also ends where something ignorable was skipped.
    void ReadToken(std::string_view delimiters, std::string& out);

    // Steps one byte, counting lines and the line-head state.
    void Advance();
    // Steps one whole character (a lead byte and its further bytes).
    void AdvanceChar();
    // Parses text as if it stood at the cursor; never nested.
    void InsertText(const std::string& text);

    bool AtEnd() const { return m_cursor >= m_end; }
    const char* Cursor() const { return m_cursor; }
    const char* SourceEnd() const { return m_end; }

    // Configuration.
    void SetSingleCharTags(std::string_view chars);
    void SetLineHeadCommands(std::string_view chars);
    void AddLineHeadCommand(char ch);
    void SetTagBracket(char open, char close);
    void SetLineComments(std::vector<std::string> prefixes);
    void SetBlockComments(std::vector<std::pair<std::string, std::string>> delimiters);
    void SetLineTagsEnabled(bool enabled) { m_lineTags = enabled; }
    void SetEscapeChar(char ch);

    int m_line = 1;

private:
    enum CharClass : uint8_t {
        kSingleChar = 1,
        kLineHead = 2,
        kOpenBracket = 4,
        kCommentStart = 8,
        kEscape = 16,
        kTabOrReturn = 32,
        kNewline = 64,
    };
    // One bit per byte value, for the delimiters of a read.
    using ByteSet = std::array<uint64_t, 4>;
    static bool InSet(const ByteSet& set, char ch) {
        const auto b = static_cast<uint8_t>(ch);
        return ((set[b >> 6] >> (b & 63)) & 1) != 0;
    }
    void SetClass(char ch, uint8_t flag, bool on);
    void SetCharLengths(int encoding);
    // Rebuilds the comment-start class from both comment lists.
    void MarkCommentStarts();
    bool Has(char ch, uint8_t flag) const { return (m_classes[static_cast<uint8_t>(ch)] & flag) != 0; }
    // Steps whole characters up to one of the classes in stop or a byte in
    // delimiters (stop must hold kNewline); the line-head state ends if
    // anything was stepped over. Returns where the last character stepped
    // over began, or null.
    const char* SkipPlain(uint8_t stop, const ByteSet& delimiters);
    static constexpr ByteSet MakeByteSet(std::string_view bytes) {
        ByteSet set{};
        for (const char ch : bytes) {
            const auto b = static_cast<uint8_t>(ch);
            set[b >> 6] |= uint64_t{1} << (b & 63);
        }
        return set;
    }
    bool SkipIgnorableRun(bool skipSpaces, bool skipNewlines);
    // ReadUntil, and ReadToken when stopAtIgnorable.
    void ReadRun(const ByteSet& delimiters, std::string& out, bool stopAtIgnorable);
    // The same run as a view: into the text unless an escape split it, then
    // into a kept piece.
    std::string_view ReadRunView(const ByteSet& delimiters, bool stopAtIgnorable);
    // The scan of both: the run's pieces between escapes, in order.
    template <class Sink>
    void ScanRun(const ByteSet& delimiters, bool stopAtIgnorable, Sink&& sink);
    // A string that stays where it is until the next tag begins.
    std::string& KeptPiece();
    // Moves the cursor by n bytes (clamped), counting lines like Advance.
    void Skip(size_t n);
    bool StartsWith(std::string_view text) const;
    // The line-command hook, reporting the line on which the command ended.
    void CallLineCommand(char headChar, int endLine, const std::string& name, const std::vector<std::string>& args);

    // A tag's parameters as written, kept between tags for their capacity.
    std::vector<std::pair<std::string_view, std::string_view>> m_tagEntries;
    // Text a tag's views need that is not in the source as it stands: runs
    // joined across escapes, numbered keys. A deque, so that none moves.
    std::deque<std::string> m_keptPieces;
    size_t m_keptPiecesUsed = 0;
    std::string m_source;
    const char* m_cursor = nullptr;
    const char* m_end = nullptr;
    int m_lineHead = 1;
    int m_encoding = 0;
    std::string m_singleChars;
    std::string m_lineHeads;
    // Closing bracket by opening one; 0 where none was set.
    std::array<char, 256> m_closeBrackets{};
    std::vector<std::string> m_lineComments;
    std::vector<std::pair<std::string, std::string>> m_blockComments;
    bool m_lineTags = true;
    char m_escape = '\\';
    bool m_inserting = false;
    std::array<uint8_t, 256> m_classes{};
    // Whole character length by lead byte in the current encoding.
    std::array<uint8_t, 256> m_charLengths{};

protected:
    // Where the current text run began (kept across inserted text).
    const char* m_textStart = nullptr;
};

}  // namespace velmora
