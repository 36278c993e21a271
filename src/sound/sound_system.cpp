/*
 * Owns the mixer, the loaders and one SSoundState, and keeps sounds, fades and script variables in
 * step. Fades are tweens in the shared registry that set a handle's volume; their ids live in the
 * state, so StopFade has to run before that state is dropped. Each frame Update moves the mixer
 * and then the managers, while SyncVariables copies script variables into the managers and forgets
 * effects that have ended. Until Attach sets m_host, SyncVariables and WriteSoundInfo do nothing.
 */
#include "sound/sound_system.h"

#include "layer/tween/int_tween.h"
#include "layer/tween/tween_registry.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace velmora {

CSoundSystem::CSoundSystem(std::unique_ptr<platform::IAudioOutput> output, std::shared_ptr<IFileFactory> files)
    : m_mixer(std::move(output)) {
    // The loader list and both loaders share this factory, so the fallback is chosen before they
    // are built. Reset comes last because the managers take m_factory and m_loaders.
    if (!files) files = std::make_shared<CVelmoraPackFileFactory>();
    m_factory = std::make_shared<CDeviceSoundFactory>(m_mixer);
    m_loaders = std::make_shared<CSoundLoaders>(files);
    m_loaders->AddLoader(std::make_shared<CVorbisLoader>(files));
    m_loaders->AddLoader(std::make_shared<CWaveLoader>(files));
    Reset();
}

CSoundSystem::~CSoundSystem() {
    *m_alive = false;
    StopFade(m_state.musicTween);
    StopFade(m_state.previousMusicTween);
    for (auto& [name, tween] : m_state.effectTweens) StopFade(tween);
}

void CSoundSystem::Reset() {
    // The tween ids are held in m_state, so the fades must stop before the assignment below wipes
    // them. Mixer, loaders and host carry over.
    StopFade(m_state.musicTween);
    StopFade(m_state.previousMusicTween);
    for (auto& [name, tween] : m_state.effectTweens) StopFade(tween);
    m_state = SSoundState{};
    m_state.music = std::make_shared<CSoundManager>(m_factory, m_loaders);
    m_state.effects = std::make_shared<CSoundManager>(m_factory, m_loaders);
}

void CSoundSystem::Update() {
    m_mixer.Advance();
    m_state.music->Update();
    m_state.effects->Update();
}

void CSoundSystem::SyncVariables() {
    if (!m_host) return;
    CVelmoraVariables& variables = m_host->Variables();
    struct SMaster {
        CSoundManager& manager;
        const char* volume;
        const char* mute;
    };
    for (const SMaster& master :
         {SMaster{*m_state.music, "s.bgmvol", "s.bgmmute"}, SMaster{*m_state.effects, "s.sevol", "s.semute"}}) {
        const int volume = variables.GetInt(master.volume);
        if (volume != master.manager.GetMasterVolume()) master.manager.SetMasterVolume(volume);
        const bool muted = variables.GetInt(master.mute) != 0;
        if (muted != master.manager.IsMuted()) master.manager.SetMute(muted);
    }
    CSoundManager& effects = *m_state.effects;
    for (auto it = m_state.effectHandles.begin(); it != m_state.effectHandles.end();) {
        const std::string& name = it->first;
        auto tween = m_state.effectTweens.find(name);
        // A running fade owns the volume. With s.segain.rain at 400 and a fade-in from 1, writing
        // the gain here would jump straight to 400.
        if (tween != m_state.effectTweens.end() && TweenRegistry().IsTweenRunning(tween->second)) {
            ++it;
            continue;
        }
        // A stopped sound gives up its name and any leftover tween id; erase returns the next
        // entry, so the loop does not step again.
        if (effects.GetState(it->second) == 0) {
            if (tween != m_state.effectTweens.end()) m_state.effectTweens.erase(tween);
            it = m_state.effectHandles.erase(it);
            continue;
        }
        const std::string gainName = "s.segain." + name;
        if (variables.Find(gainName)) {
            const int gain = variables.GetInt(gainName);
            if (gain != effects.GetVolume(it->second)) effects.SetVolume(it->second, gain);
        }
        ++it;
    }
}

bool CSoundSystem::IsEffectPlaying(const std::string& name) const { return IsEffectHandlePlaying(EffectHandle(name)); }

bool CSoundSystem::IsEffectHandlePlaying(int handle) const { return m_state.effects->GetState(handle) != 0; }

int CSoundSystem::EffectHandle(const std::string& name) const {
    auto it = m_state.effectHandles.find(name);
    return it == m_state.effectHandles.end() ? 0 : it->second;
}

// With an id it reports one effect; an unknown id sets .playing to 0 and leaves .gain untouched.
// Without one it reports the music and a numbered list in name order: effects bell and rain give
// .size 2, .0.id bell and .1.id rain. Higher numbers from an earlier, longer list are not erased,
// so .size sets the valid range.
void CSoundSystem::WriteSoundInfo(const std::string& name, const CScriptBlock& block) {
    if (!m_host) return;
    CVelmoraVariables& variables = m_host->Variables();
    CSoundManager& effects = *m_state.effects;
    if (block.Has("id")) {
        auto it = m_state.effectHandles.find(std::string(block.Get("id")));
        if (it == m_state.effectHandles.end()) {
            variables.SetInt(name + ".playing", 0);
            return;
        }
        variables.SetInt(name + ".playing", effects.GetState(it->second) != 0 ? 1 : 0);
        variables.SetInt(name + ".gain", effects.GetVolume(it->second));
        return;
    }
    variables.SetInt(name + ".playing", m_state.music->GetState(m_state.musicHandle) != 0 ? 1 : 0);
    variables.SetInt(name + ".size", static_cast<int32_t>(m_state.effectHandles.size()));
    int index = 0;
    for (const auto& [id, handle] : m_state.effectHandles) {
        const std::string prefix = name + "." + std::to_string(index++);
        variables.SetString(prefix + ".id", id);
        variables.SetInt(prefix + ".playing", effects.GetState(handle) != 0 ? 1 : 0);
        variables.SetInt(prefix + ".gain", effects.GetVolume(handle));
    }
}

void CSoundSystem::StopFade(int& tween) {
    if (tween) TweenRegistry().StopTween(tween);
    tween = 0;
}

std::function<void()> CSoundSystem::Guard(std::function<void()> action) const {
    // The weak pointer covers calls made after this object is gone, the flag those made while its
    // destructor runs.
    return [alive = std::weak_ptr<bool>(m_alive), action = std::move(action)] {
        if (auto flag = alive.lock(); flag && *flag) action();
    };
}

int CSoundSystem::Fade(const std::shared_ptr<CSoundManager>& manager, int handle, int from, int to, int time, int ease,
                       std::function<void()> onFinished) {
    // The setter holds the manager weakly: a game that starts again drops
    // its managers and stops their fades.
    auto setter = [weak = std::weak_ptr<CSoundManager>(manager), handle](int volume) {
        if (auto m = weak.lock()) m->SetVolume(handle, volume);
    };
    auto tween = std::make_unique<CIntTween>(setter, from, to, time, 0);
    tween->SetEase(ease);
    // onFinished may capture this and so goes through Guard; the setter touches just the manager
    // and needs none.
    if (onFinished) tween->SetOnFinish(Guard(std::move(onFinished)));
    return TweenRegistry().RegisterTween(std::move(tween));
}

}  // namespace velmora
