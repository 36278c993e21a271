// A character-driven scanner for tag languages: text runs, bracketed tags,
// one-character tags, line commands, comments and escapes. It recognises
// each construct by the character under the cursor and reports it through
// the hooks; a derived class decides what to build.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

class CScriptParser {
public:
    using Params = std::map<std::string, std::string>;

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
    virtual void OnText(const std::string& text) {}
    // lastChar: the whole byte sequence of the line's last character.
    virtual void OnTextEnd(const std::string& lastChar) {}
    virtual void OnBlankLine() {}

    virtual void ParseLineCommand(char headChar);
    virtual void ParseTag(char openChar);
    virtual void ParseText();
    // Skips tabs, carriage returns, comments and, when asked, spaces and
    // newlines. True when anything was skipped.
    virtual bool SkipIgnorable(bool skipSpaces, bool skipNewlines);
    // Appends up to (not including) a delimiter; escapes taken literally.
    virtual void ReadUntil(std::string_view delimiters, std::string& out);
    // ReadUntil that also ends where something ignorable was skipped.
    virtual void ReadToken(std::string_view delimiters, std::string& out);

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
    };
    void SetClass(char ch, uint8_t flag, bool on);
    // Rebuilds the comment-start class from both comment lists.
    void MarkCommentStarts();
    bool Has(char ch, uint8_t flag) const { return (m_classes[static_cast<uint8_t>(ch)] & flag) != 0; }
    // ReadUntil, and ReadToken when stopAtIgnorable.
    void ReadRun(std::string_view delimiters, std::string& out, bool stopAtIgnorable);
    // Moves the cursor by n bytes (clamped), counting lines like Advance.
    void Skip(size_t n);
    bool StartsWith(std::string_view text) const;
    // The line-command hook, reporting the line on which the command ended.
    void CallLineCommand(char headChar, int endLine, const std::string& name, const std::vector<std::string>& args);

    std::string m_source;
    const char* m_cursor = nullptr;
    const char* m_end = nullptr;
    int m_lineHead = 1;
    int m_encoding = 0;
    std::string m_singleChars;
    std::string m_lineHeads;
    std::map<char, char> m_brackets;
    std::vector<std::string> m_lineComments;
    std::vector<std::pair<std::string, std::string>> m_blockComments;
    bool m_lineTags = true;
    char m_escape = '\\';
    bool m_inserting = false;
    std::array<uint8_t, 256> m_classes{};

protected:
    // Where the current text run began (kept across inserted text).
    const char* m_textStart = nullptr;
};

}  // namespace velmora
