/*
 * Keeps started players in a map ordered by handle, each with the volume its caller asked for.
 * That volume is stored unscaled; Effective applies the master volume and mute whenever a level is
 * passed to a player. Update drives the players, while finished ones stay in the map until the
 * next Play or a Remove.
 */
#include "sound/sound_manager.h"

#include <vector>

namespace velmora {

int CSoundManager::Play(std::string_view name, bool wholeSound, bool loop, int volume) {
    // Until this runs, the handle of a stopped player still answers with state 0 and its volume.
    std::erase_if(m_entries, [](const auto& entry) { return entry.second.player->GetState() == 0; });
    if (!m_factory || !m_loaders) return 0;
    std::shared_ptr<ISound> sound;
    if (m_loaders->LoadFile(sound, name)) return 0;
    std::shared_ptr<ISoundPlayer> player = m_factory->Create();
    if (!player || player->Open(std::move(sound), wholeSound)) return 0;
    // Set before playback so that the sound starts at its proper level: a volume of 800 under a
    // master of 500 gives 400.
    player->SetVolume(Effective(volume));
    if (player->Play(loop)) return 0;
    // Handles count up from 1, leaving 0 to mean failure; a failed start uses none up.
    const int handle = m_nextHandle++;
    m_entries[handle] = SEntry{std::move(player), volume};
    return handle;
}

void CSoundManager::Remove(int handle) {
    auto it = m_entries.find(handle);
    if (it == m_entries.end()) return;
    // Out of the map first: closing the player may run nothing that looks
    // the handle up again.
    std::shared_ptr<ISoundPlayer> player = std::move(it->second.player);
    m_entries.erase(it);
    player->Close();
}

int CSoundManager::GetState(int handle) const {
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? 0 : it->second.player->GetState();
}

int CSoundManager::GetVolume(int handle) const {
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? -1 : it->second.volume;
}

void CSoundManager::SetVolume(int handle, int volume) {
    auto it = m_entries.find(handle);
    if (it == m_entries.end()) return;
    it->second.volume = volume;
    // While muted the volume is only stored; SetMute(false) applies it later.
    if (!m_muted) it->second.player->SetVolume(Effective(volume));
}

void CSoundManager::SetMasterVolume(int volume) {
    m_masterVolume = volume;
    if (m_muted) return;
    for (auto& [handle, entry] : m_entries) entry.player->SetVolume(Effective(entry.volume));
}

void CSoundManager::SetMute(bool muted) {
    // Has to change before the loop, since Effective reads it.
    m_muted = muted;
    for (auto& [handle, entry] : m_entries) entry.player->SetVolume(Effective(entry.volume));
}

void CSoundManager::SetFinishHandler(int handle, ISoundPlayer::FinishHandler handler) {
    auto it = m_entries.find(handle);
    if (it != m_entries.end()) it->second.player->SetFinishHandler(std::move(handler));
}

void CSoundManager::ClearFinishHandler(int handle) {
    auto it = m_entries.find(handle);
    if (it != m_entries.end()) it->second.player->ClearFinishHandler();
}

void CSoundManager::Update() {
    // A finish handler may add or remove entries: walk a copy.
    std::vector<std::shared_ptr<ISoundPlayer>> players;
    players.reserve(m_entries.size());
    for (auto& [handle, entry] : m_entries) players.push_back(entry.player);
    // The copy keeps a player alive even if an earlier handler removed it; one added meanwhile
    // waits for the next Update.
    for (auto& player : players) player->Update();
}

}  // namespace velmora
