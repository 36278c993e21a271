/*
 * Turns script text into a flat list of blocks, with labels and errors beside it. The base scanner
 * calls the On... methods while it reads, and these append to m_blocks. A block's position there
 * is its address, so blocks must not be inserted or removed once an index has been stored. Targets
 * of if and loop are often known only later: the indexes wait on m_ifStack, m_pendingJumps and
 * m_loopStack until the tag that settles them. Directives add no block but change how later text
 * is scanned or what is inserted into it.
 */
#include "script/velmora_parser.h"

#include <optional>

#include "base/leading_int.h"
#include "file/ini.h"
#include "platform/charset.h"

namespace velmora {

namespace {

// Parser messages (the interface keeps them as they are).
constexpr const char* kLineTagWithoutSettings =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
constexpr const char* kLineTagSettingMissing =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
    "不足しているため、無視されます。";
constexpr const char* kElseifWithoutIf = "elseif に対応する if が見つかりません。";
constexpr const char* kElseifAfterElse = "else の次に elseif がきています。";
constexpr const char* kElseWithoutIf = "else に対応する if が見つかりません。";
constexpr const char* kElseAfterElse = "else の次に else がきています。";
constexpr const char* kEndifWithoutIf = "/if に対応する if が見つかりません。";
constexpr const char* kEndloopWithoutLoop = "/loop に対応する loop が見つかりません。";
constexpr const char* kScpsupportBadMode = "&scpsupport modeパラメータが不正です。";

constexpr std::string_view kLuaEnd = "[/lua]";

}  // namespace

CVelmoraParser::CVelmoraParser(std::shared_ptr<const CIni> tagSettings) : m_tagSettings(std::move(tagSettings)) {
    SetSingleCharTags("@");
    SetLineHeadCommands("*");
    SetTagBracket('[', ']');
    SetLineComments({"//", ";"});
    SetBlockComments({{"/*", "*/"}});
    SetEscapeChar('\\');
    SetLineTagsEnabled(true);
}

std::shared_ptr<const CIni> CVelmoraParser::LoadTagSettings() {
    auto ini = std::make_shared<CIni>();
    // A true result from Load means failure.
    if (ini->Load("tag.ini")) return nullptr;
    return ini;
}

CParsedScript CVelmoraParser::TakeResult() {
    CParsedScript result;
    result.blocks = std::move(m_blocks);
    // A script is kept for as long as it runs: no spare room.
    result.blocks.shrink_to_fit();
    result.labels = std::move(m_labels);
    result.errors = std::move(m_errors);
    m_blocks.clear();
    m_labels.clear();
    m_errors.clear();
    return result;
}

void CVelmoraParser::AddError(const std::string& message) {
    std::string error = "(";
    error += std::to_string(m_line);
    error += "): ";
    error += message;
    m_errors.push_back(std::move(error));
}

void CVelmoraParser::AddBlock(std::string_view name, Params&& params) {
    CScriptBlock& block = m_blocks.emplace_back(name, m_line);
    block.params = std::move(params);
}

void CVelmoraParser::SetIndex(int block, int target) {
    if (block >= 0 && block < static_cast<int>(m_blocks.size()))
        m_blocks[block].params.Set(kIndexParam, std::to_string(target));
}

void CVelmoraParser::OnSingleCharTag(char ch) { AddBlock(std::string_view(&ch, 1), {}); }

// Leading plain spaces are dropped, and a text of nothing else adds no block. The unescaped text
// no longer shows which spaces were escaped, so the raw source is counted again: for two spaces, a
// backslash, a space and "abc", the text has three leading spaces, the count stops at 2, and "
// abc" is kept.
void CVelmoraParser::OnText(std::string& text) {
    size_t n = text.find_first_not_of(' ');
    if (n == std::string::npos) n = text.size();
    if (n > 0 && m_textStart) {
        // An escaped space ends the leading spaces that are dropped.
        size_t spaces = 0;
        for (const char* p = m_textStart; p < SourceEnd(); ++p) {
            if (*p == ' ') {
                ++spaces;
                continue;
            }
            if (*p == '\\' && p + 1 < SourceEnd() && p[1] == ' ') n = spaces;
            break;
        }
    }
    if (n >= text.size()) return;
    CScriptBlock& block = m_blocks.emplace_back("print", m_line);
    // Kept as is only when it holds no spare capacity.
    block.params.Set("data", std::string_view(text).substr(n));
}

// The insertion for the last character comes before the general line-end one. A character without
// an entry of its own uses the shared fallback entry, if there is one.
void CVelmoraParser::OnTextEnd(const std::string& lastChar) {
    auto it = m_endCharInserts.find(lastChar);
    if (it == m_endCharInserts.end()) it = m_endCharInserts.find("");
    if (it != m_endCharInserts.end()) InsertText(it->second);
    if (!m_lineEndInsert.empty()) InsertText(m_lineEndInsert);
}

void CVelmoraParser::OnLineHead() {
    if (!m_lineHeadInsert.empty()) InsertText(m_lineHeadInsert);
}

void CVelmoraParser::OnBlankLine() {
    if (!m_blankLineInsert.empty()) InsertText(m_blankLineInsert);
}

// A label takes the index the next block will get, one past the end if none follows; a repeated
// label keeps the last position. Other commands have positional arguments, named by looking up
// "0", "1" and so on under the command's name in the tag settings. One missing name drops the
// whole command. The result goes through OnTag, so if, loop and directives work in this form too.
void CVelmoraParser::OnLineCommand(char headChar, const std::string& name, const std::vector<std::string>& args) {
    if (headChar == '*') {
        m_labels[name] = static_cast<int>(m_blocks.size());
        return;
    }
    Params params;
    if (!args.empty()) {
        if (!m_tagSettings) {
            AddError(kLineTagWithoutSettings);
            return;
        }
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string key = m_tagSettings->GetString(name, std::to_string(i));
            if (key.empty()) {
                AddError(kLineTagSettingMissing);
                return;
            }
            params.Set(key, args[i]);
        }
    }
    OnTag('[', ']', name, params);
}

void CVelmoraParser::OnTag(char openChar, char closeChar, const std::string& name, Params& params) {
    if (!name.empty() && name[0] == '&') {
        OnDirective(name, params);
        return;
    }
    const int count = static_cast<int>(m_blocks.size());
    // Compared as views: lengths first, and no strlen per name.
    const std::string_view tag = name;
    if (tag == "if") {
        // The top entry is the if or elseif block whose target is still open, or -1 after else.
        // m_pendingJumps has one list per entry, so both stacks must be pushed and popped
        // together.
        m_ifStack.push_back(count);
        m_pendingJumps.emplace_back();
        AddBlock(name, std::move(params));
    } else if (tag == "elseif") {
        if (m_ifStack.empty()) return AddError(kElseifWithoutIf);
        if (m_ifStack.back() == -1) return AddError(kElseifAfterElse);
        // The goto ends the branch above by jumping past /if, and the earlier condition is aimed
        // at the block after the goto. With if 0, print 1, elseif adding goto 2 and elseif 3,
        // print 4, else adding goto 5, and print 6, the if points to 3, the elseif to 6 and both
        // gotos to 7.
        m_pendingJumps.back().push_back(count);
        m_blocks.emplace_back(kGotoTag, 0);
        SetIndex(m_ifStack.back(), count + 1);
        m_ifStack.back() = count + 1;
        AddBlock(name, std::move(params));
    } else if (tag == "else") {
        if (m_ifStack.empty()) return AddError(kElseWithoutIf);
        if (m_ifStack.back() == -1) return AddError(kElseAfterElse);
        m_pendingJumps.back().push_back(count);
        m_blocks.emplace_back(kGotoTag, 0);
        SetIndex(m_ifStack.back(), count + 1);
        // The last condition has its target now: -1 makes /if leave it alone and a further else or
        // elseif an error.
        m_ifStack.back() = -1;
    } else if (tag == "/if") {
        if (m_ifStack.empty()) return AddError(kEndifWithoutIf);
        if (m_ifStack.back() != -1) SetIndex(m_ifStack.back(), count);
        for (int jump : m_pendingJumps.back()) SetIndex(jump, count);
        m_ifStack.pop_back();
        m_pendingJumps.pop_back();
    } else if (tag == "loop") {
        m_loopStack.push_back(count);
        AddBlock(name, std::move(params));
    } else if (tag == "/loop") {
        if (m_loopStack.empty()) return AddError(kEndloopWithoutLoop);
        // Jumps back to the loop block itself, whose own index is the way out: with loop at 3 and
        // /loop at 6, goto 6 gets target 3 and the loop gets 7.
        CScriptBlock jump(kGotoTag, 0);
        jump.params.Set(kIndexParam, std::to_string(m_loopStack.back()));
        m_blocks.push_back(std::move(jump));
        SetIndex(m_loopStack.back(), count + 1);
        m_loopStack.pop_back();
    } else if (tag == "lua") {
        ReadLuaBody(params);
        AddBlock(name, std::move(params));
    } else {
        AddBlock(name, std::move(params));
    }
}

void CVelmoraParser::ReadLuaBody(Params& params) {
    const char* body = Cursor();
    while (!AtEnd()) {
        if (static_cast<size_t>(SourceEnd() - Cursor()) >= kLuaEnd.size() &&
            std::string_view(Cursor(), kLuaEnd.size()) == kLuaEnd) {
            params.Set("script", std::string_view(body, Cursor()));
            for (size_t i = 0; i < kLuaEnd.size(); ++i) Advance();
            return;
        }
        // The search has to step over whole characters: the second byte of a Shift_JIS character
        // can equal "[".
        AdvanceChar();
    }
    // No "[/lua]": the rest of the file is gone and the block has no script.
}

void CVelmoraParser::OnDirective(const std::string& name, const Params& params) {
    // nullopt means absent, which the callers tell apart from present but empty.
    const auto get = [&](const char* key) -> std::optional<std::string_view> {
        auto it = params.Find(key);
        if (it == params.end()) return std::nullopt;
        return (*it).second;
    };
    if (name == "&linetag") {
        const auto allow = get("allow");
        const auto prefix = get("prefix");
        if (allow && LeadingInt(*allow) != 0) {
            if (prefix && !prefix->empty()) {
                // Only the first byte of prefix counts. It joins the characters already set, so
                // "*" labels keep working.
                AddLineHeadCommand((*prefix)[0]);
                SetLineTagsEnabled(false);
            } else {
                SetLineHeadCommands("*");
                SetLineTagsEnabled(true);
            }
        } else {
            SetLineHeadCommands("*");
            SetLineTagsEnabled(false);
        }
    } else if (name == "&scpsupport") {
        if (params.IsEmpty()) {
            m_endCharInserts.clear();
            return;
        }
        const auto mode = get("mode");
        if (mode && *mode == "init") {
            m_endCharInserts.clear();
        } else if (mode && (*mode == "add" || *mode == "addsp")) {
            const auto command = get("command");
            const auto ch = get("char");
            std::string insert;
            if (command && !command->empty() && (*command)[0] == '@') {
                insert = "@";
            } else {
                insert = "[" + std::string(command.value_or("")) + "]";
            }
            // Appended, so several adds for one character are inserted in the order they were
            // given.
            m_endCharInserts[std::string(ch.value_or(""))] += insert;
        } else {
            AddError(kScpsupportBadMode);
        }
    } else if (name == "&autoinsert") {
        const auto target = get("target");
        const auto command = get("command");
        const std::string text(command.value_or(""));
        if (!target) return;
        if (*target == "blankline") {
            // Each target holds one text, replaced by a later directive; an empty text switches
            // the insertion off, as the hooks test for it.
            m_blankLineInsert = text;
        } else if (*target == "linehead") {
            m_lineHeadInsert = text;
        } else if (*target == "lineend") {
            m_lineEndInsert = text;
        }
    } else {
        AddError("未知のプリプロセッサ " + platform::ToUtf8(name, Encoding()) + " が見つかりました。無視されます。");
    }
}

CParsedScript ParseScript(std::string_view bytes, int encoding, std::shared_ptr<const CIni> tagSettings) {
    CVelmoraParser parser(std::move(tagSettings));
    parser.SetSource(bytes, encoding);
    // Scenario scripts average a block every few dozen bytes; room for more
    // than that spares a regrowth, and the result is cut to size.
    parser.Blocks().reserve(bytes.size() / 16);
    parser.Parse();
    return parser.TakeResult();
}

CParsedScript ParseScript(std::string_view bytes, int encoding) {
    return ParseScript(bytes, encoding, CVelmoraParser::LoadTagSettings());
}

}  // namespace velmora
