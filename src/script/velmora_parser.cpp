#include "script/velmora_parser.h"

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

CVelmoraParser::CVelmoraParser(std::shared_ptr<const CIni> tagSettings) : tag_settings_(std::move(tagSettings)) {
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
    if (ini->Load("tag.ini")) return nullptr;
    return ini;
}

CParsedScript CVelmoraParser::TakeResult() {
    CParsedScript result;
    result.blocks = std::move(blocks_);
    result.labels = std::move(labels_);
    result.errors = std::move(errors_);
    blocks_.clear();
    labels_.clear();
    errors_.clear();
    return result;
}

void CVelmoraParser::AddError(const std::string& message) {
    std::string error = "(";
    error += std::to_string(line_);
    error += "): ";
    error += message;
    errors_.push_back(std::move(error));
}

void CVelmoraParser::AddBlock(const std::string& name, Params params) {
    CScriptBlock& block = blocks_.emplace_back(name, line_);
    block.params = std::move(params);
}

void CVelmoraParser::SetIndex(int block, int target) {
    if (block >= 0 && block < static_cast<int>(blocks_.size()))
        blocks_[block].params[kIndexParam] = std::to_string(target);
}

void CVelmoraParser::ParseText() {
    text_start_ = Cursor();
    CScriptParser::ParseText();
}

void CVelmoraParser::OnSingleCharTag(char ch) { AddBlock(std::string(1, ch), {}); }

void CVelmoraParser::OnText(const std::string& text) {
    size_t n = text.find_first_not_of(' ');
    if (n == std::string::npos) n = text.size();
    if (n > 0 && text_start_) {
        // An escaped space ends the leading spaces that are dropped.
        size_t spaces = 0;
        for (const char* p = text_start_; p < SourceEnd(); ++p) {
            if (*p == ' ') {
                ++spaces;
                continue;
            }
            if (*p == '\\' && p + 1 < SourceEnd() && p[1] == ' ') n = spaces;
            break;
        }
    }
    if (n >= text.size()) return;
    AddBlock("print", {{"data", text.substr(n)}});
}

void CVelmoraParser::OnTextEnd(const std::string& lastChar) {
    auto it = end_char_inserts_.find(lastChar);
    if (it == end_char_inserts_.end()) it = end_char_inserts_.find("");
    if (it != end_char_inserts_.end()) InsertText(it->second);
    if (!line_end_insert_.empty()) InsertText(line_end_insert_);
}

void CVelmoraParser::OnLineHead() {
    if (!line_head_insert_.empty()) InsertText(line_head_insert_);
}

void CVelmoraParser::OnBlankLine() {
    if (!blank_line_insert_.empty()) InsertText(blank_line_insert_);
}

void CVelmoraParser::OnLineCommand(char headChar, const std::string& name, const std::vector<std::string>& args) {
    if (headChar == '*') {
        labels_[name] = static_cast<int>(blocks_.size());
        return;
    }
    Params params;
    if (!args.empty()) {
        if (!tag_settings_) {
            AddError(kLineTagWithoutSettings);
            return;
        }
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string key = tag_settings_->GetString(name, std::to_string(i));
            if (key.empty()) {
                AddError(kLineTagSettingMissing);
                return;
            }
            params[key] = args[i];
        }
    }
    OnTag('[', ']', name, params);
}

void CVelmoraParser::OnTag(char openChar, char closeChar, const std::string& name, Params& params) {
    if (!name.empty() && name[0] == '&') {
        OnDirective(name, params);
        return;
    }
    const int count = static_cast<int>(blocks_.size());
    if (name == "if") {
        if_stack_.push_back(count);
        pending_jumps_.emplace_back();
        AddBlock(name, std::move(params));
    } else if (name == "elseif") {
        if (if_stack_.empty()) return AddError(kElseifWithoutIf);
        if (if_stack_.back() == -1) return AddError(kElseifAfterElse);
        pending_jumps_.back().push_back(count);
        blocks_.emplace_back(kGotoTag, 0);
        SetIndex(if_stack_.back(), count + 1);
        if_stack_.back() = count + 1;
        AddBlock(name, std::move(params));
    } else if (name == "else") {
        if (if_stack_.empty()) return AddError(kElseWithoutIf);
        if (if_stack_.back() == -1) return AddError(kElseAfterElse);
        pending_jumps_.back().push_back(count);
        blocks_.emplace_back(kGotoTag, 0);
        SetIndex(if_stack_.back(), count + 1);
        if_stack_.back() = -1;
    } else if (name == "/if") {
        if (if_stack_.empty()) return AddError(kEndifWithoutIf);
        if (if_stack_.back() != -1) SetIndex(if_stack_.back(), count);
        for (int jump : pending_jumps_.back()) SetIndex(jump, count);
        if_stack_.pop_back();
        pending_jumps_.pop_back();
    } else if (name == "loop") {
        loop_stack_.push_back(count);
        AddBlock(name, std::move(params));
    } else if (name == "/loop") {
        if (loop_stack_.empty()) return AddError(kEndloopWithoutLoop);
        CScriptBlock jump(kGotoTag, 0);
        jump.params[kIndexParam] = std::to_string(loop_stack_.back());
        blocks_.push_back(std::move(jump));
        SetIndex(loop_stack_.back(), count + 1);
        loop_stack_.pop_back();
    } else if (name == "lua") {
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
            params["script"] = std::string(body, Cursor());
            for (size_t i = 0; i < kLuaEnd.size(); ++i) Advance();
            return;
        }
        AdvanceChar();
    }
    // No "[/lua]": the rest of the file is gone and the block has no script.
}

void CVelmoraParser::OnDirective(const std::string& name, const Params& params) {
    const auto get = [&](const char* key) -> const std::string* {
        auto it = params.find(key);
        return it == params.end() ? nullptr : &it->second;
    };
    if (name == "&linetag") {
        const std::string* allow = get("allow");
        const std::string* prefix = get("prefix");
        if (allow && LeadingInt(*allow) != 0) {
            if (prefix && !prefix->empty()) {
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
        if (params.empty()) {
            end_char_inserts_.clear();
            return;
        }
        const std::string* mode = get("mode");
        if (mode && *mode == "init") {
            end_char_inserts_.clear();
        } else if (mode && (*mode == "add" || *mode == "addsp")) {
            const std::string* command = get("command");
            const std::string* ch = get("char");
            std::string insert;
            if (command && !command->empty() && (*command)[0] == '@') {
                insert = "@";
            } else {
                insert = "[" + (command ? *command : std::string()) + "]";
            }
            end_char_inserts_[ch ? *ch : std::string()] += insert;
        } else {
            AddError(kScpsupportBadMode);
        }
    } else if (name == "&autoinsert") {
        const std::string* target = get("target");
        const std::string* command = get("command");
        const std::string text = command ? *command : std::string();
        if (!target) return;
        if (*target == "blankline") {
            blank_line_insert_ = text;
        } else if (*target == "linehead") {
            line_head_insert_ = text;
        } else if (*target == "lineend") {
            line_end_insert_ = text;
        }
    } else {
        AddError("未知のプリプロセッサ " + platform::ToUtf8(name, Encoding()) + " が見つかりました。無視されます。");
    }
}

CParsedScript ParseScript(std::string_view bytes, int encoding, std::shared_ptr<const CIni> tagSettings) {
    CVelmoraParser parser(std::move(tagSettings));
    parser.SetSource(bytes, encoding);
    // Scenario scripts average a block every few dozen bytes.
    parser.Blocks().reserve(bytes.size() / 32);
    parser.Parse();
    return parser.TakeResult();
}

CParsedScript ParseScript(std::string_view bytes, int encoding) {
    return ParseScript(bytes, encoding, CVelmoraParser::LoadTagSettings());
}

}  // namespace velmora
