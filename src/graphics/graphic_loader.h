// Image loaders and the name and extension rules that pick one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file/file.h"
#include "file/file_factory.h"
#include "file/missing_names.h"
#include "graphics/surface.h"

namespace velmora {

class IGraphicLoader {
public:
    virtual ~IGraphicLoader() = default;
    // Clears the list and fills it with the extensions (no dot) claimed.
    virtual void GetExtensions(std::vector<std::string>& extensions) const = 0;
    // Decodes an open file read from its start. On success the surface has
    // been Init-ed to the image's size, filled, Update-d and unlocked.
    // True on failure.
    virtual bool Load(ISurface& surface, CFile& file) = 0;
};

class CGraphicLoaders : public IGraphicLoader {
public:
    explicit CGraphicLoaders(IFileFactory& factory) : m_factory(factory) {}

    void GetExtensions(std::vector<std::string>& extensions) const override { extensions.clear(); }
    // The first loader that succeeds wins.
    bool Load(ISurface& surface, CFile& file) override;

    // Appends; null and already listed loaders are ignored.
    void AddLoader(std::shared_ptr<IGraphicLoader> loader);
    // Opens name as given, else name + "." + each loader's extensions in
    // order. True on failure.
    [[nodiscard]] bool LoadFile(ISurface& surface, std::string_view name);

private:
    IFileFactory& m_factory;
    std::vector<std::shared_ptr<IGraphicLoader>> m_loaders;
    CMissingNames m_missing;
};

// The text after the last '.' of the last path component; empty when none.
std::string_view FileExtension(std::string_view name);

}  // namespace velmora
