// The engine as the sound tags see it: messages, the skip mode, variables,
// the saved-game records of the sound and the finish actions.
#pragma once

#include <string>
#include <string_view>

#include "script/script_block.h"
#include "script/velmora_variables.h"

namespace velmora {

class ISoundHost {
public:
    virtual ~ISoundHost() = default;

    // "script(line): " for messages about a block.
    virtual std::string Where(const CScriptBlock& block) const = 0;
    // Script text as UTF-8 for the log.
    virtual std::string ToUtf8(std::string_view text) const = 0;
    // Command or control skip: skippable effects do not sound.
    virtual bool IsSkipping() const = 0;
    // The script being executed.
    virtual std::string CurrentScript() const = 0;
    virtual CVelmoraVariables& Variables() = 0;

    // The music a saved game restores: this block, or none.
    virtual void KeepMusic(const CScriptBlock& block) = 0;
    virtual void ForgetMusic() = 0;
    // Sets the "gain" of the kept music block, when there is one.
    virtual void SetKeptMusicGain(const std::string& gain) = 0;
    // Effects a saved game restores, by name.
    virtual void KeepSound(const std::string& name, const CScriptBlock& block) = 0;
    virtual void ForgetSound(const std::string& name) = 0;
    // Appends a voice block to the text records of the current message
    // layer.
    virtual void RecordVoice(const CScriptBlock& block) = 0;
    // Runs a sound-finish action (a forced layer event).
    virtual void RunFinishAction(const CScriptBlock& action) = 0;
};

}  // namespace velmora
