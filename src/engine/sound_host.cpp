/*
 * Passes the sound code's requests on to the engine and holds no state of its own. Music and
 * effects leave their script blocks in the save data until the matching forget call, while voices
 * are appended to the text records of the current message layer.
 */
#include "engine/sound_host.h"

#include "engine/velmora.h"

namespace velmora {

std::string CSoundHost::Where(const CScriptBlock& block) const { return m_engine.Where(block); }

std::string CSoundHost::ToUtf8(std::string_view text) const { return m_engine.ToUtf8(text); }

bool CSoundHost::IsSkipping() const { return m_engine.IsFastForward(); }

std::string CSoundHost::CurrentScript() const { return m_engine.Caret().script; }

CVelmoraVariables& CSoundHost::Variables() { return m_engine.Variables(); }

void CSoundHost::KeepMusic(const CScriptBlock& block) {
    m_engine.SaveData().musicPlaying = true;
    m_engine.SaveData().musicBlock = block;
}

void CSoundHost::ForgetMusic() {
    m_engine.SaveData().musicPlaying = false;
    m_engine.SaveData().musicBlock = CScriptBlock();
}

void CSoundHost::SetKeptMusicGain(const std::string& gain) {
    CSaveData& save = m_engine.SaveData();
    // With no music marked as playing the kept block is an empty one, and a gain must not be
    // written into it.
    if (save.musicPlaying) save.musicBlock.params.Set("gain", gain);
}

void CSoundHost::KeepSound(const std::string& name, const CScriptBlock& block) {
    m_engine.SaveData().soundRecords[name] = block;
}

void CSoundHost::ForgetSound(const std::string& name) { m_engine.SaveData().soundRecords.erase(name); }

void CSoundHost::RecordVoice(const CScriptBlock& block) {
    m_engine.SaveData().textRecords[m_engine.Stage().CurrentMessageLayerName()].push_back(block);
}

// Forced, so the once-per-frame click filter for kind 0 neither drops the action nor is used up by
// it.
void CSoundHost::RunFinishAction(const CScriptBlock& action) { m_engine.OnLayerEvent(0, true, action); }

}  // namespace velmora
