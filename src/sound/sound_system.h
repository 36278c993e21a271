// The engine's sound: the audio output and mixer, the loaders, the music
// and effect managers, the state of the music (current and previous during
// a cross-fade) and of the named effects, their fades, and the sound tags.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/audio_output.h"
#include "script/tag_handler.h"
#include "sound/mixer.h"
#include "sound/sound_host.h"
#include "sound/sound_manager.h"

namespace velmora {

// What a game starts with; Reset assigns a fresh one.
struct SSoundState {
    std::shared_ptr<CSoundManager> music;
    std::shared_ptr<CSoundManager> effects;
    int musicHandle = 0;
    // The music fading out during a cross-fade.
    int previousMusicHandle = 0;
    // The fade of the current music (in, out or to a gain) and that of the
    // previous one.
    int musicTween = 0;
    int previousMusicTween = 0;
    // Effect name -> handle, and -> its fade.
    std::map<std::string, int> effectHandles;
    std::map<std::string, int> effectTweens;
};

class CSoundSystem {
public:
    // output null: a null device on the process clock.
    explicit CSoundSystem(std::unique_ptr<platform::IAudioOutput> output = nullptr,
                          std::shared_ptr<IFileFactory> files = nullptr);
    ~CSoundSystem();
    CSoundSystem(const CSoundSystem&) = delete;
    CSoundSystem& operator=(const CSoundSystem&) = delete;

    // Hands the sound tags to registrar; they call back into host, which
    // outlives them.
    void Attach(ISoundHost& host, const TagRegistrar& registrar);
    CMixer& Mixer() { return m_mixer; }

    // New managers, no music, no effects, no fades (a game starts).
    void Reset();
    // Once per frame: both managers.
    void Update();
    // Once per frame: s.bgmvol, s.sevol, s.bgmmute, s.semute and s.segain.*.
    void SyncVariables();

    bool IsEffectPlaying(const std::string& name) const;
    bool IsEffectHandlePlaying(int handle) const;
    // 0 when the name has no sound.
    int EffectHandle(const std::string& name) const;
    // The `var` function get_sound_info, written under name.
    void WriteSoundInfo(const std::string& name, const CScriptBlock& block);

    CSoundManager& Music() { return *m_state.music; }
    CSoundManager& Effects() { return *m_state.effects; }
    const SSoundState& State() const { return m_state; }

private:
    void PlayMusic(CScriptBlock& block, bool replay);
    void StopMusic(CScriptBlock& block, bool replay);
    void CrossFade(CScriptBlock& block, bool replay);
    void FadeMusic(CScriptBlock& block, bool replay);
    void PlayEffect(CScriptBlock& block, bool replay);
    void StopEffect(CScriptBlock& block, bool replay);
    void SetFinishAction(CScriptBlock& block);
    void ClearFinishAction(const CScriptBlock& block);

    void RemoveMusic();
    void LogFileError(const CScriptBlock& block);
    void StopFade(int& tween);
    // A volume fade of a handle; onFinished runs when it ends (only while
    // this object lives). The tween's identifier.
    int Fade(const std::shared_ptr<CSoundManager>& manager, int handle, int from, int to, int time, int ease,
             std::function<void()> onFinished = nullptr);
    std::function<void()> Guard(std::function<void()> action) const;

    // The mixer outlives the managers and their players.
    CMixer m_mixer;
    std::shared_ptr<ISoundPlayerFactory> m_factory;
    std::shared_ptr<CSoundLoaders> m_loaders;
    SSoundState m_state;
    ISoundHost* m_host = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velmora
