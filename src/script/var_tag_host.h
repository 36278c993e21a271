// What the `var` tag needs from the engine. The engine implements it; the
// functions that depend on screens, windows, message layers, the backlog,
// layers, sounds and fonts go through SubsystemFunction, answered by the
// subsystems as they arrive.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

class CScriptBlock;
class CVelmoraVariables;

class IVarTagHost {
public:
    virtual ~IVarTagHost() = default;

    virtual CVelmoraVariables& Variables() = 0;
    // The engine's generator: MT19937 through a uniform 0..65535 draw.
    virtual int Random() = 0;
    // The script file being executed, for "%s(%d): " messages.
    virtual std::string ScriptName() const = 0;
    // Encoding code of scripts (0 Shift_JIS, 1 EUC-JP, 2 UTF-8).
    virtual int Encoding() const = 0;

    // Whether name opens through the game file lookup (archives included);
    // with inSaveDirectory the lookup runs in the save directory instead.
    // The default looks for a plain file only.
    virtual bool GameFileExists(const std::string& name, bool inSaveDirectory);
    // The save directory ("" = the current directory).
    virtual std::string SaveDirectory() const { return {}; }

    // Functions that belong to other subsystems (see kSubsystemFunctions).
    // The host writes the results under `name` itself. True when the
    // function is not available (the default), which is logged once per call.
    virtual bool SubsystemFunction(std::string_view system, const std::string& name, const CScriptBlock& block) {
        return true;
    }
};

// The `system` values handled through IVarTagHost::SubsystemFunction.
inline constexpr std::string_view kSubsystemFunctions[] = {
    "screen_width",     "screen_height",    "fullscreen",       "get_message_layer_width", "get_message_layer_height",
    "get_message_tags", "get_backlog_size", "get_backlog_tags", "get_layer_info",          "get_sound_info",
    "get_font",
};

}  // namespace velmora
