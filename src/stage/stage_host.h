// The engine as the stage's tags see it.
#pragma once

#include <list>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "script/script_block.h"
#include "text/tween_info.h"

namespace velmora {

// What the stage's tags need of the engine and of the save data; the
// engine implements it.
class IStageHost {
public:
    virtual ~IStageHost() = default;

    // "script(line): " for messages about a block.
    virtual std::string Where(const CScriptBlock& block) const = 0;
    // Script text as UTF-8 for the log.
    virtual std::string ToUtf8(std::string_view text) const = 0;
    virtual bool IsDebugMode() const = 0;
    virtual bool IsFastForward() const = 0;
    // The save directory thumbnails are written under ("" = current).
    virtual std::string SaveDirectory() const = 0;

    // The layer tag record kept by the save data, by layer id.
    virtual void ReplaceRecord(const std::string& id, const CScriptBlock& block) = 0;
    virtual void AppendRecord(const std::string& id, const CScriptBlock& block) = 0;
    virtual void EraseRecord(const std::string& id) = 0;
    // Erases every block of that tag name from the record of id.
    virtual void RemoveRecords(const std::string& id, const std::string& tag) = 0;
    // The first block of the block's name under its "id" agreeing on every
    // match key takes the block's parameters; with none, append adds it.
    virtual void RecordById(const CScriptBlock& block, std::span<const std::string> matchKeys, bool append) = 0;
    // Erases the first block of that tag name under id holding every match
    // parameter; all: every such block.
    virtual void RemoveById(const std::string& id, const std::string& tag,
                            const std::map<std::string, std::string>& match, bool all) = 0;

    // Text tween definitions of the current message layer (in, out, show,
    // hide) or of the backlog (backlog_down_in ... backlog_up_out).
    virtual std::list<CTweenInfo>* SceneTweens(const std::string& type) = 0;

    // The executor waits (status 4) until EndTweenWait (status 0).
    virtual void WaitForTween() = 0;
    virtual void EndTweenWait() = 0;
    // The executor goes on in the next frame.
    virtual void WaitOneFrame() = 0;
    // The executor waits for a transition: skippable by a click or by
    // fast-forward (status 2), or not (status 4).
    virtual void WaitForTransition(bool skippable) = 0;
    // The transition (or stage fade) has ended: the executor resumes.
    virtual void ResumeAfterTransition() = 0;
    // Runs an event action (file, label, call, handler) as a layer event.
    virtual void RunEventAction(const CScriptBlock& action) = 0;
    // A layer event of kind (0 click ... 5 dragout): without force only the
    // frame's first click and first roll-over count; the action runs at once
    // or after the modal status ends.
    virtual void OnLayerEvent(int kind, bool force, const CScriptBlock& action) = 0;
    // The script the execution cursor is in.
    virtual std::string CurrentScript() const = 0;
};

}  // namespace velmora
