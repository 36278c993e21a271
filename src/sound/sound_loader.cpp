/*
 * Turns a sound name into an opened decoder. LoadFile first tries the name as given with the
 * loaders that claim its extension, then builds candidates by appending each loader's extensions.
 * Loaders are asked in the order they were added, and a true result means failure throughout, so a
 * negated call tests for success.
 */
#include "sound/sound_loader.h"

#include <algorithm>

#include "graphics/graphic_loader.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace velmora {

namespace {

// The caller's pointer is set only after Open succeeds; a failed attempt leaves it as it was.
template <class TSound>
bool LoadWith(const std::shared_ptr<IFileFactory>& factory, std::shared_ptr<ISound>& sound,
              std::shared_ptr<CFile> file) {
    auto decoder = std::make_shared<TSound>(factory);
    if (decoder->Open(std::move(file))) return true;
    sound = std::move(decoder);
    return false;
}

}  // namespace

void CWaveLoader::GetExtensions(std::vector<std::string>& extensions) const { extensions = {"wav", "WAV"}; }

bool CWaveLoader::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
    return LoadWith<CWave>(m_factory, sound, std::move(file));
}

void CVorbisLoader::GetExtensions(std::vector<std::string>& extensions) const { extensions = {"ogg", "OGG"}; }

bool CVorbisLoader::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
    return LoadWith<CVorbis>(m_factory, sound, std::move(file));
}

void CSoundLoaders::AddLoader(std::shared_ptr<ISoundLoader> loader) {
    if (!loader) return;
    if (std::find(m_loaders.begin(), m_loaders.end(), loader) != m_loaders.end()) return;
    m_loaders.push_back(std::move(loader));
}

bool CSoundLoaders::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
    for (auto& loader : m_loaders) {
        // The previous loader may have read from the file, so each one starts at the beginning
        // again. A failed seek ends the search.
        if (!file || file->Seek(0, 0) != 0) return true;
        if (!loader->Load(sound, file)) return false;
    }
    return true;
}

bool CSoundLoaders::LoadFile(std::shared_ptr<ISound>& sound, std::string_view name) {
    if (!m_factory) return true;
    std::vector<std::string> extensions;
    const std::string_view extension = FileExtension(name);
    {
        std::shared_ptr<CFile> file = m_factory->Create();
        if (file && !extension.empty() && !file->Open(name)) {
            for (auto& loader : m_loaders) {
                loader->GetExtensions(extensions);
                // The comparison is exact: "Ogg" would match neither "ogg" nor "OGG".
                if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
                if (file->Seek(0, 0) == 0 && !loader->Load(sound, file)) return false;
                // A decoder that failed may have closed or moved the file.
                file = m_factory->Create();
                if (!file || file->Open(name)) break;
            }
        }
    }
    // Also reached when the name had an extension but did not load, so "bgm.ogg" is then tried as
    // "bgm.ogg.ogg" and so on.
    for (auto& loader : m_loaders) {
        loader->GetExtensions(extensions);
        for (const std::string& ext : extensions) {
            std::shared_ptr<CFile> file = m_factory->Create();
            const std::string candidate = std::string(name) + "." + ext;
            if (!file || file->Open(candidate)) continue;
            if (!loader->Load(sound, file)) return false;
        }
    }
    return true;
}

}  // namespace velmora
