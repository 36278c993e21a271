// The engine's side of the sound tags: records, finish actions, messages.
#pragma once

#include "sound/sound_host.h"

namespace velmora {

// Only declared here, because engine/velmora.h includes this header and holds a CSoundHost by
// value.
class CVelmora;

class CSoundHost : public ISoundHost {
public:
    // Runs while the engine is still being constructed, so it may only bind the reference and not
    // call through it.
    explicit CSoundHost(CVelmora& engine) : m_engine(engine) {}

    std::string Where(const CScriptBlock& block) const override;
    std::string ToUtf8(std::string_view text) const override;
    bool IsSkipping() const override;
    std::string CurrentScript() const override;
    CVelmoraVariables& Variables() override;
    void KeepMusic(const CScriptBlock& block) override;
    void ForgetMusic() override;
    void SetKeptMusicGain(const std::string& gain) override;
    void KeepSound(const std::string& name, const CScriptBlock& block) override;
    void ForgetSound(const std::string& name) override;
    void RecordVoice(const CScriptBlock& block) override;
    void RunFinishAction(const CScriptBlock& action) override;

private:
    // Not owned: the engine holds this host as a member.
    CVelmora& m_engine;
};

}  // namespace velmora
