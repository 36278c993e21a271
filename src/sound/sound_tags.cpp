// The sound tags: music with fades and cross-fades, named effects and
// voices, and the sound-finish actions.
#include "base/log.h"
#include "layer/tween/easing.h"
#include "layer/tween/tween_registry.h"
#include "sound/sound_system.h"

namespace velmora {

// Tag pairs share a handler because the time parameter, not the tag name, decides between an
// immediate change and a fade. The closures hold a bare this, so the tags must not run once this
// object is gone.
void CSoundSystem::Attach(ISoundHost& host, const TagRegistrar& registrar) {
    m_host = &host;
    auto bind = [this](void (CSoundSystem::*handler)(CScriptBlock&, bool)) {
        return [this, handler](CScriptBlock& block, bool replay) { (this->*handler)(block, replay); };
    };
    for (const char* name : {"splay", "sfadein"}) registrar(name, bind(&CSoundSystem::PlayMusic));
    for (const char* name : {"sstop", "sfadeout"}) registrar(name, bind(&CSoundSystem::StopMusic));
    registrar("sxfade", bind(&CSoundSystem::CrossFade));
    registrar("sfade", bind(&CSoundSystem::FadeMusic));
    for (const char* name : {"seplay", "sefadein"}) registrar(name, bind(&CSoundSystem::PlayEffect));
    for (const char* name : {"sefadeout", "sestop"}) registrar(name, bind(&CSoundSystem::StopEffect));
    // A replay neither plays nor records the voice. Otherwise it is recorded even when PlayEffect
    // returns early for a skippable sound.
    registrar("voice", [this](CScriptBlock& block, bool replay) {
        if (replay) return;
        PlayEffect(block, false);
        m_host->RecordVoice(block);
    });
    registrar("/voice", [this](CScriptBlock& block, bool replay) {
        if (!replay) m_host->RecordVoice(block);
    });
    // The replay flag is dropped here: finish actions are set and cleared on a replay as well.
    registrar("setonsoundfinish", [this](CScriptBlock& block, bool) { SetFinishAction(block); });
    registrar("delonsoundfinish", [this](CScriptBlock& block, bool) { ClearFinishAction(block); });
}

// A handle of 0 does not say why Play failed, so the message names both causes, a missing file and
// an unsupported format.
void CSoundSystem::LogFileError(const CScriptBlock& block) {
    Log(1, "%s[%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。", m_host->Where(block).c_str(),
        m_host->ToUtf8(block.name).c_str(), m_host->ToUtf8(block.Get("file")).c_str());
}

// Clears both sides of a cross-fade, so new music does not start beside a piece still fading out.
void CSoundSystem::RemoveMusic() {
    m_state.music->Remove(m_state.musicHandle);
    m_state.music->Remove(m_state.previousMusicHandle);
    m_state.musicHandle = m_state.previousMusicHandle = 0;
    StopFade(m_state.musicTween);
    StopFade(m_state.previousMusicTween);
}

void CSoundSystem::PlayMusic(CScriptBlock& block, bool replay) {
    RemoveMusic();
    const bool loop = block.GetBool("loop", true);
    const int time = block.GetInt("time", 0);
    const int gain = block.GetInt("gain", 1000);
    const auto& music = m_state.music;
    // A fade-in starts at volume 1 and leaves the rise to the tween: time 500 and gain 800 play at
    // 1 and climb to 800, while time 0 plays at 800 with no tween.
    m_state.musicHandle = music->Play(block.Get("file"), false, loop, time < 1 ? gain : 1);
    if (m_state.musicHandle == 0) {
        LogFileError(block);
    } else if (time > 0) {
        m_state.musicTween = Fade(music, m_state.musicHandle, 1, gain, time, EASE_IN_SINE);
    }
    // A replay leaves the host's record of the music alone; otherwise a loop is kept and a
    // one-shot clears what was kept.
    if (replay) return;
    if (loop)
        m_host->KeepMusic(block);
    else
        m_host->ForgetMusic();
}

void CSoundSystem::StopMusic(CScriptBlock& block, bool replay) {
    // The running fade goes first, or two tweens would set the same volume. Music that a
    // cross-fade is taking out keeps its own fade.
    StopFade(m_state.musicTween);
    const int time = block.GetInt("time", 0);
    const auto& music = m_state.music;
    const int handle = m_state.musicHandle;
    if (time < 1) {
        music->Remove(handle);
        m_state.musicHandle = 0;
    } else if (music->Has(handle)) {
        // Starting from the present volume avoids a jump: a stop during a fade-in at 300 goes from
        // 300 down to 1. musicHandle keeps naming the music until the fade ends.
        m_state.musicTween =
            Fade(music, handle, music->GetVolume(handle), 1, time, EASE_IN_SINE, [this, music, handle] {
                // The closure has its own shared_ptr, so Remove reaches the manager the sound was
                // started on. musicHandle is cleared just when the state still holds that manager
                // and handle, since a handle means nothing to another manager.
                music->Remove(handle);
                if (m_state.musicHandle == handle && m_state.music == music) m_state.musicHandle = 0;
            });
    }
    if (!replay) m_host->ForgetMusic();
}

void CSoundSystem::CrossFade(CScriptBlock& block, bool replay) {
    const auto& music = m_state.music;
    // At most two pieces are held at once. With A fading out and B playing, a cross-fade to C cuts
    // A here, turns B into the previous music and makes C the current one.
    music->Remove(m_state.previousMusicHandle);
    StopFade(m_state.musicTween);
    StopFade(m_state.previousMusicTween);
    m_state.previousMusicHandle = m_state.musicHandle;
    const bool loop = block.GetBool("loop", true);
    const int time = block.GetInt("time", 0);
    const int gain = block.GetInt("gain", 1000);
    m_state.musicHandle = music->Play(block.Get("file"), false, loop, time < 1 ? gain : 1);
    // A file that fails to play does not stop the exchange: the old music still goes, and
    // musicHandle 0 skips the fade-in below.
    if (m_state.musicHandle == 0) LogFileError(block);
    if (time < 1) {
        music->Remove(m_state.previousMusicHandle);
        m_state.previousMusicHandle = 0;
    } else {
        const int previous = m_state.previousMusicHandle;
        if (music->Has(previous))
            m_state.previousMusicTween =
                Fade(music, previous, music->GetVolume(previous), 1, time, EASE_OUT_SINE, [this, music, previous] {
                    music->Remove(previous);
                    if (m_state.previousMusicHandle == previous && m_state.music == music)
                        m_state.previousMusicHandle = 0;
                });
        if (m_state.musicHandle != 0)
            m_state.musicTween = Fade(music, m_state.musicHandle, 1, gain, time, EASE_OUT_SINE);
    }
    if (replay) return;
    if (loop)
        m_host->KeepMusic(block);
    else
        m_host->ForgetMusic();
}

void CSoundSystem::FadeMusic(CScriptBlock& block, bool replay) {
    StopFade(m_state.musicTween);
    const int time = block.GetInt("time", 0);
    const int gain = block.GetInt("gain", 1000);
    const auto& music = m_state.music;
    if (time < 1)
        music->SetVolume(m_state.musicHandle, gain);
    else if (music->Has(m_state.musicHandle))
        m_state.musicTween =
            Fade(music, m_state.musicHandle, music->GetVolume(m_state.musicHandle), gain, time, EASE_IN_SINE);
    // The target gain is recorded at once, not when the fade gets there.
    if (!replay) m_host->SetKeptMusicGain(std::to_string(gain));
}

// An id names one sound at a time, so the old sound and its fade go before anything else, even
// when the new one is then skipped.
void CSoundSystem::PlayEffect(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    const auto& effects = m_state.effects;
    if (auto it = m_state.effectHandles.find(id); it != m_state.effectHandles.end()) {
        effects->Remove(it->second);
        m_state.effectHandles.erase(it);
    }
    if (auto it = m_state.effectTweens.find(id); it != m_state.effectTweens.end()) {
        StopFade(it->second);
        m_state.effectTweens.erase(it);
    }
    if (block.GetInt("skippable", 0) != 0 && m_host->IsSkipping()) return;
    const std::string gainName = "s.segain." + id;
    CVelmoraVariables& variables = m_host->Variables();
    // The volume comes from the script variable, not from the tag: s.segain.rain at 400 with time
    // 2000 starts at 1 and rises to 400. With no variable it is 1000.
    const int gain = variables.Find(gainName) ? variables.GetInt(gainName) : 1000;
    const bool loop = block.GetBool("loop", false);
    const int time = block.GetInt("time", 0);
    const int handle = effects->Play(block.Get("file"), !loop, loop, time < 1 ? gain : 1);
    if (handle == 0) {
        LogFileError(block);
    } else {
        m_state.effectHandles[id] = handle;
        if (time >= 1) m_state.effectTweens[id] = Fade(effects, handle, 1, gain, time, EASE_IN_SINE);
    }
    if (replay) return;
    // A one-shot effect replacing a kept loop under the same name must not
    // bring the loop back with a saved game.
    if (loop)
        m_host->KeepSound(id, block);
    else
        m_host->ForgetSound(id);
}

void CSoundSystem::StopEffect(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    const int time = block.GetInt("time", 0);
    const auto& effects = m_state.effects;
    if (auto it = m_state.effectTweens.find(id); it != m_state.effectTweens.end()) {
        StopFade(it->second);
        m_state.effectTweens.erase(it);
    }
    auto it = m_state.effectHandles.find(id);
    // An immediate stop frees the name here; a timed one leaves it in effectHandles until the fade
    // ends, so EffectHandle still finds the sound.
    if (time < 1) {
        if (it != m_state.effectHandles.end()) {
            effects->Remove(it->second);
            m_state.effectHandles.erase(it);
        }
    } else if (it != m_state.effectHandles.end()) {
        const int handle = it->second;
        m_state.effectTweens[id] =
            Fade(effects, handle, effects->GetVolume(handle), 1, time, EASE_IN_SINE, [this, effects, handle, id] {
                // The old sound is removed in any case. The maps are touched just when they still
                // belong to this manager and the name still leads to this handle, so a newer sound
                // under the same id keeps its entries.
                effects->Remove(handle);
                if (m_state.effects != effects) return;
                auto named = m_state.effectHandles.find(id);
                if (named != m_state.effectHandles.end() && named->second == handle) {
                    m_state.effectHandles.erase(named);
                    m_state.effectTweens.erase(id);
                }
            });
    }
    if (!replay) m_host->ForgetSound(id);
}

void CSoundSystem::SetFinishAction(CScriptBlock& block) {
    // An action with only a label leads back into the script that set it.
    if (!block.Has("file") && block.Has("label")) block.params.Set("file", m_host->CurrentScript());
    // The block is copied after its file has been filled in, because the action runs later, when
    // another script may be current.
    auto action = Guard([this, block] { m_host->RunFinishAction(block); });
    if (!block.Has("id")) {
        m_state.music->SetFinishHandler(m_state.musicHandle, std::move(action));
        return;
    }
    // An id with no sound is ignored, so the effect must have been started before its action is
    // set.
    const int handle = EffectHandle(std::string(block.Get("id")));
    if (handle != 0) m_state.effects->SetFinishHandler(handle, std::move(action));
}

void CSoundSystem::ClearFinishAction(const CScriptBlock& block) {
    if (!block.Has("id")) {
        m_state.music->ClearFinishHandler(m_state.musicHandle);
        return;
    }
    const int handle = EffectHandle(std::string(block.Get("id")));
    if (handle != 0) m_state.effects->ClearFinishHandler(handle);
}

}  // namespace velmora
