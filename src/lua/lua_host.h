// The engine as the Lua bridge sees it: what the methods of the CLua class
// reach, and how the bridge reports. The engine implements it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/input.h"
#include "script/script_block.h"

namespace velmora {

class ILuaHost {
public:
    // One entry of the execution stack: a script and the index of its next
    // block.
    struct SStackEntry {
        std::string file;
        int index = 0;
    };

    virtual ~ILuaHost() = default;

    // "script(line): " for messages about a block.
    virtual std::string Where(const CScriptBlock& block) const = 0;
    // Script text as UTF-8 for the log.
    virtual std::string ToUtf8(std::string_view text) const = 0;

    // Runs a block at once (not internal).
    virtual void ExecuteBlock(const CScriptBlock& block) = 0;
    // Queues a block to run before the next script block.
    virtual void EnqueueBlock(CScriptBlock block) = 0;
    // The variable store's Evaluate ("" for an invalid expression).
    virtual std::string Evaluate(const std::string& expression) = 0;
    virtual int Random() = 0;

    virtual int GetStatus() const = 0;
    // previous status = status, status = value, with none of the side
    // effects of a status change.
    virtual void SetStatusQuietly(int status) = 0;
    // The call stack from the bottom, then the current cursor.
    virtual std::vector<SStackEntry> ScriptStack() const = 0;
    virtual void SetCurrentScript(const std::string& file) = 0;
    virtual void SetCurrentPosition(int index) = 0;
    // A block of a loaded script; null when there is none at that index.
    virtual const CScriptBlock* FindBlock(const std::string& file, int index) const = 0;

    // Sets the handler name of onEnterFrame, onClickWaitIn, onClickWaitOut,
    // onSave or onLoad.
    virtual void SetEventHandler(const std::string& event, const std::string& handler) = 0;

    virtual CInput& Input() = 0;
};

}  // namespace velmora
