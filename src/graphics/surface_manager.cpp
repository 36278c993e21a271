/*
 * Hands out shared surfaces by name with a use count, and parks a surface whose count reaches zero
 * in a cache so that a later request can skip the loader. m_refs and m_names, keyed by raw
 * pointer, cover the active surfaces. m_total counts the bytes of both maps, so moving a surface
 * between them leaves it unchanged.
 */
#include "graphics/surface_manager.h"

#include <algorithm>

namespace velmora {

std::shared_ptr<ISurface> CSurfaceManager::GetSurface(std::string_view name) {
    if (auto it = m_active.find(name); it != m_active.end()) {
        ++m_refs[it->second.get()];
        return it->second;
    }
    if (auto it = m_cache.find(name); it != m_cache.end()) {
        std::shared_ptr<ISurface> surface = it->second;
        m_active.emplace(it->first, surface);
        m_names[surface.get()] = it->first;
        m_refs[surface.get()] = 1;
        m_cache.erase(it);
        // A name left in the queue would stand there twice after the next release, and TrimCache
        // would drop the surface too early.
        if (auto o = std::find(m_order.begin(), m_order.end(), name); o != m_order.end()) m_order.erase(o);
        return surface;
    }
    TrimCache();
    std::shared_ptr<ISurface> surface = m_factory.CreateSurface();
    // LoadFile answers true on failure; this return adds nothing to the maps or to m_total.
    if (!surface || m_loaders.LoadFile(*surface, name)) return nullptr;
    m_active.emplace(std::string(name), surface);
    m_names[surface.get()] = std::string(name);
    m_refs[surface.get()] = 1;
    m_total += surface->GetDataSize();
    return surface;
}

void CSurfaceManager::ReleaseSurface(const std::shared_ptr<ISurface>& surface) {
    if (!surface) return;
    auto ref = m_refs.find(surface.get());
    if (ref == m_refs.end()) return;
    if (--ref->second > 0) return;
    auto nameIt = m_names.find(surface.get());
    // A copy, because the entry holding the name is erased before m_active is searched with it.
    const std::string name = nameIt->second;
    // Over the limit the surface is dropped instead of parked: with a limit of 100 and a total of
    // 120, releasing 30 bytes leaves 90.
    if (m_total > m_limit) {
        m_total -= surface->GetDataSize();
    } else {
        m_cache[name] = surface;
        m_order.push_back(name);
    }
    m_refs.erase(ref);
    m_names.erase(nameIt);
    m_active.erase(name);
}

void CSurfaceManager::TrimCache() {
    // Surfaces in use are not dropped, so the total can stay above the limit once the cache is
    // empty.
    while (m_total > m_limit && !m_cache.empty() && !m_order.empty()) {
        const std::string name = m_order.front();
        m_order.pop_front();
        if (auto it = m_cache.find(name); it != m_cache.end()) {
            m_total -= it->second->GetDataSize();
            m_cache.erase(it);
        }
    }
}

void CSurfaceManager::RemoveCached(std::string_view name) {
    auto it = m_cache.find(name);
    if (it == m_cache.end()) return;
    m_total -= it->second->GetDataSize();
    m_cache.erase(it);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), name), m_order.end());
}

void CSurfaceManager::ClearCache() {
    for (auto& [name, surface] : m_cache) m_total -= surface->GetDataSize();
    m_cache.clear();
    m_order.clear();
}

int CSurfaceManager::GetRefCount(const std::shared_ptr<ISurface>& surface) const {
    auto it = m_refs.find(surface.get());
    return it == m_refs.end() ? 0 : it->second;
}

std::string CSurfaceManager::ListNames(const SurfaceMap& map, double& megabytes) {
    std::string text;
    int64_t bytes = 0;
    for (auto& [name, surface] : map) {
        text += name;
        text += ", ";
        bytes += surface->GetDataSize();
    }
    megabytes = double(bytes) / (1024.0 * 1024.0);
    return text;
}

}  // namespace velmora
