// The engine as the debug server, the debugger link and the debug tags see
// it; the engine implements it.
#pragma once

#include <string>
#include <string_view>

#include "script/script_block.h"
#include "script/velmora_variables.h"

namespace velmora {

class IDebugHost {
public:
    virtual ~IDebugHost() = default;

    virtual CVelmoraVariables& Variables() = 0;
    // The script encoding code (0 Shift_JIS, 1 EUC-JP, 2 UTF-8).
    virtual int Encoding() const = 0;
    // "file(line): \n" for the current position, then for each call-stack
    // entry, most recent first.
    virtual std::string Trace() const = 0;
    // Runs chunk as Lua, then calls the function a dotted name leads to;
    // the Lua error text, or empty when both ran.
    virtual std::string RunLua(std::string_view chunk, const std::string& function) = 0;

    // "script(line): " for messages about a block.
    virtual std::string Where(const CScriptBlock& block) const = 0;
    // Script text as UTF-8 for the log.
    virtual std::string ToUtf8(std::string_view text) const = 0;
    virtual int DebugMode() = 0;
    virtual void SetDebugMode(int mode) = 0;
    virtual void SetDebugLevel(int level) = 0;
    // Discards every parsed script and loads those of the call stack and the
    // current one again.
    virtual void ReloadScripts() = 0;
    // An OK message box (UTF-8); logged instead when there is no window.
    virtual void ShowMessage(std::string_view title, std::string_view text) = 0;
};

}  // namespace velmora
