// Players under integer handles, with a master volume and a mute switch:
// one manager for music, one for effects and voices.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "sound/sound_loader.h"
#include "sound/sound_player.h"

namespace velmora {

class CSoundManager {
public:
    CSoundManager(std::shared_ptr<ISoundPlayerFactory> factory, std::shared_ptr<CSoundLoaders> loaders)
        : m_factory(std::move(factory)), m_loaders(std::move(loaders)) {}

    // Starts a file at a volume of 0-1000; the new handle, 0 on failure.
    // Stopped players are collected first.
    int Play(std::string_view name, bool wholeSound, bool loop, int volume);
    // The player goes at once (silence).
    void Remove(int handle);
    // 0 when the handle is not in the map.
    int GetState(int handle) const;
    // -1 when the handle is not in the map.
    int GetVolume(int handle) const;
    void SetVolume(int handle, int volume);
    int GetMasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(int volume);
    bool IsMuted() const { return m_muted; }
    void SetMute(bool muted);
    void SetFinishHandler(int handle, ISoundPlayer::FinishHandler handler);
    void ClearFinishHandler(int handle);
    // Update of every player, in handle order.
    void Update();
    bool Has(int handle) const { return m_entries.count(handle) != 0; }

private:
    struct SEntry {
        std::shared_ptr<ISoundPlayer> player;
        int volume = 1000;
    };
    int Effective(int volume) const { return m_muted ? 0 : m_masterVolume * volume / 1000; }

    std::shared_ptr<ISoundPlayerFactory> m_factory;
    std::shared_ptr<CSoundLoaders> m_loaders;
    int m_nextHandle = 1;
    int m_masterVolume = 1000;
    bool m_muted = false;
    std::map<int, SEntry> m_entries;
};

}  // namespace velmora
