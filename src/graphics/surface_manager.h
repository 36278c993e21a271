// Shares one decoded surface among every user of an image name and keeps
// released surfaces for reuse while the byte total stays within the limit.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/graphic_loader.h"
#include "graphics/surface.h"

namespace velmora {

class CSurfaceManager {
public:
    using SurfaceMap = std::map<std::string, std::shared_ptr<ISurface>, std::less<>>;

    CSurfaceManager(ISurfaceFactory& factory, CGraphicLoaders& loaders, int64_t cacheLimit)
        : m_factory(factory), m_loaders(loaders), m_limit(cacheLimit) {}

    // Empty when the image cannot be loaded.
    std::shared_ptr<ISurface> GetSurface(std::string_view name);
    // One user fewer; surfaces not handed out by GetSurface are ignored.
    void ReleaseSurface(const std::shared_ptr<ISurface>& surface);
    void RemoveCached(std::string_view name);
    void ClearCache();
    // 0 when the surface is not active.
    int GetRefCount(const std::shared_ptr<ISurface>& surface) const;
    const SurfaceMap& GetActiveSurfaces() const { return m_active; }
    const SurfaceMap& GetCachedSurfaces() const { return m_cache; }
    // Drops the oldest released surfaces while over the limit.
    void TrimCache();

    int64_t GetTotalBytes() const { return m_total; }
    // "name, name, " and the map's size in MiB, for the debug listing.
    static std::string ListNames(const SurfaceMap& map, double& megabytes);

private:
    ISurfaceFactory& m_factory;
    CGraphicLoaders& m_loaders;
    int64_t m_limit;
    int64_t m_total = 0;
    SurfaceMap m_active;
    std::map<const ISurface*, std::string> m_names;
    std::map<const ISurface*, int> m_refs;
    SurfaceMap m_cache;
    std::deque<std::string> m_order;
};

}  // namespace velmora
