// Names that were looked for and not found, forgotten whenever the game data
// may have changed (platform::ClearPathCache), so that asking again for a
// missing file costs no disk access.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace velmora {

class CMissingNames {
public:
    bool Has(std::string_view name) {
        Refresh();
        return m_names.count(name) != 0;
    }
    void Add(std::string_view name) {
        Refresh();
        m_names.emplace(name);
    }

private:
    void Refresh() {
        if (m_generation == platform::GameDataGeneration()) return;
        m_names.clear();
        m_generation = platform::GameDataGeneration();
    }

    std::set<std::string, std::less<>> m_names;
    uint64_t m_generation = 0;
};

}  // namespace velmora
