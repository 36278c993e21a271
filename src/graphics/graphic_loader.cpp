/*
 * Finds a decoder for a picture by trying loaders in the order they were added. LoadFile first
 * opens the name as given, offering it to the loaders that claim its extension and then to every
 * loader, and afterwards tries the name with each claimed extension appended. A result of false
 * means success and ends the search.
 */
#include "graphics/graphic_loader.h"

#include <algorithm>

namespace velmora {

std::string_view FileExtension(std::string_view name) {
    // Only the last path component counts: "a.b/c" gives an empty view and "a/b.c.png" gives
    // "png".
    const size_t slash = name.find_last_of("\\/");
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const size_t dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

void CGraphicLoaders::AddLoader(std::shared_ptr<IGraphicLoader> loader) {
    if (!loader) return;
    if (std::find(m_loaders.begin(), m_loaders.end(), loader) != m_loaders.end()) return;
    m_loaders.push_back(std::move(loader));
}

bool CGraphicLoaders::Load(ISurface& surface, CFile& file) {
    for (auto& loader : m_loaders) {
        // The loader before may have read part of the file, so each one starts again from the
        // beginning.
        if (file.Seek(0, 0) != 0) return true;
        if (!loader->Load(surface, file)) return false;
    }
    return true;
}

bool CGraphicLoaders::LoadFile(ISurface& surface, std::string_view name) {
    // A missing picture is looked for under every extension; scripts that
    // ask for it each frame would probe the disk each frame.
    if (m_missing.Has(name)) return true;
    bool opened = false;
    std::vector<std::string> extensions;
    {
        std::shared_ptr<CFile> file = m_factory.Create();
        if (file && !file->Open(name)) {
            opened = true;
            const std::string_view ext = FileExtension(name);
            if (!ext.empty()) {
                for (auto& loader : m_loaders) {
                    loader->GetExtensions(extensions);
                    // The comparison is case-sensitive, so a loader must list every spelling it
                    // wants to claim.
                    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
                    if (file->Seek(0, 0) == 0 && !loader->Load(surface, *file)) return false;
                }
            }
            if (!Load(surface, *file)) return false;
        }
    }
    for (auto& loader : m_loaders) {
        loader->GetExtensions(extensions);
        for (const std::string& ext : extensions) {
            std::string candidate(name);
            candidate += '.';
            candidate += ext;
            std::shared_ptr<CFile> file = m_factory.Create();
            if (!file || file->Open(candidate)) continue;
            opened = true;
            if (!loader->Load(surface, *file)) return false;
        }
    }
    // Only a name under which nothing opened is remembered; a file that opened but did not decode
    // is tried again next time.
    if (!opened) m_missing.Add(name);
    return true;
}

}  // namespace velmora
