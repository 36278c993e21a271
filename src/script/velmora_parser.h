// The engine's script language on top of the generic scanner: blocks,
// labels and errors; if/elseif/else and loop compiled into jumps; inline
// Lua; line tags through tag.ini; preprocessor directives and automatic
// insertion.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_block.h"
#include "script/script_parser.h"

namespace velmora {

class CIni;

// A parsed script file.
struct CParsedScript {
    std::vector<CScriptBlock> blocks;
    // Label name -> index of the first block after the label.
    std::map<std::string, int> labels;
    // Each "(" + line + "): " + message, UTF-8.
    std::vector<std::string> errors;
};

// Name of the compiled jump block and its target parameter (byte 0x0B first).
inline constexpr const char* kGotoTag = "\vgoto";
inline constexpr const char* kIndexParam = "\vindex";

class CVelmoraParser : public CScriptParser {
public:
    // tagSettings: the contents of tag.ini, or null when the game has none.
    explicit CVelmoraParser(std::shared_ptr<const CIni> tagSettings);
    // Reads tag.ini through the game files (null when it cannot be opened).
    static std::shared_ptr<const CIni> LoadTagSettings();

    std::vector<CScriptBlock>& Blocks() { return m_blocks; }
    // Moves the result out.
    CParsedScript TakeResult();

protected:
    void OnSingleCharTag(char ch) override;
    void OnLineCommand(char headChar, const std::string& name, const std::vector<std::string>& args) override;
    void OnTag(char openChar, char closeChar, const std::string& name, Params& params) override;
    void OnLineHead() override;
    void OnText(std::string& text) override;
    void OnTextEnd(const std::string& lastChar) override;
    void OnBlankLine() override;

private:
    void AddError(const std::string& message);
    void AddBlock(std::string_view name, Params&& params);
    void SetIndex(int block, int target);
    void OnDirective(const std::string& name, const Params& params);
    void ReadLuaBody(Params& params);

    std::vector<CScriptBlock> m_blocks;
    std::map<std::string, int> m_labels;
    std::vector<std::string> m_errors;
    std::string m_blankLineInsert;
    std::string m_lineHeadInsert;
    std::string m_lineEndInsert;
    std::map<std::string, std::string> m_endCharInserts;
    std::shared_ptr<const CIni> m_tagSettings;
    std::vector<int> m_ifStack;
    std::vector<std::vector<int>> m_pendingJumps;
    std::vector<int> m_loopStack;
};

// What the script loader calls: parse a whole file's bytes in an encoding
// (0 Shift_JIS, 1 EUC-JP, 2 UTF-8) with the given tag settings.
CParsedScript ParseScript(std::string_view bytes, int encoding, std::shared_ptr<const CIni> tagSettings);
// The same with tag.ini read through the game files.
CParsedScript ParseScript(std::string_view bytes, int encoding);

}  // namespace velmora
