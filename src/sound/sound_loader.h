// Sound loaders by file extension, and the name rules that pick one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file/file_factory.h"
#include "sound/sound.h"

namespace velmora {

class ISoundLoader {
public:
    virtual ~ISoundLoader() = default;
    // Clears the list and fills it with the extensions (no dot) claimed.
    virtual void GetExtensions(std::vector<std::string>& extensions) const = 0;
    // A decoder opened on file (read from its start). True on failure.
    [[nodiscard]] virtual bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) = 0;
};

// "wav", "WAV".
class CWaveLoader : public ISoundLoader {
public:
    explicit CWaveLoader(std::shared_ptr<IFileFactory> factory) : m_factory(std::move(factory)) {}
    void GetExtensions(std::vector<std::string>& extensions) const override;
    [[nodiscard]] bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;

private:
    std::shared_ptr<IFileFactory> m_factory;
};

// "ogg", "OGG".
class CVorbisLoader : public ISoundLoader {
public:
    explicit CVorbisLoader(std::shared_ptr<IFileFactory> factory) : m_factory(std::move(factory)) {}
    void GetExtensions(std::vector<std::string>& extensions) const override;
    [[nodiscard]] bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;

private:
    std::shared_ptr<IFileFactory> m_factory;
};

class CSoundLoaders : public ISoundLoader {
public:
    explicit CSoundLoaders(std::shared_ptr<IFileFactory> factory) : m_factory(std::move(factory)) {}

    void GetExtensions(std::vector<std::string>& extensions) const override { extensions.clear(); }
    // The first loader that succeeds wins.
    [[nodiscard]] bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;

    // Appends; null and already listed loaders are ignored.
    void AddLoader(std::shared_ptr<ISoundLoader> loader);
    // The name as given when it opens and has an extension a loader claims;
    // else name + "." + each loader's extensions in order (name.ogg,
    // name.OGG, name.wav, name.WAV). True on failure.
    [[nodiscard]] bool LoadFile(std::shared_ptr<ISound>& sound, std::string_view name);

private:
    std::shared_ptr<IFileFactory> m_factory;
    std::vector<std::shared_ptr<ISoundLoader>> m_loaders;
};

}  // namespace velmora
