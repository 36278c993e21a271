// Tag name -> handler. Names are case-sensitive and matched exactly; one
// handler may serve several names and then reads the block's name.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "script/tag_handler.h"

namespace velmora {

class CTagTable {
public:
    CTagTable() = default;
    CTagTable(const CTagTable&) = delete;
    CTagTable& operator=(const CTagTable&) = delete;

    // A later registration of the same name replaces the earlier one.
    void Register(const std::string& name, TagHandler handler) {
        m_handlers[name] = std::move(handler);
        m_placeholders.erase(name);
        m_byName.fill({});
    }
    // A stand-in for a tag whose subsystem is not built; it never replaces
    // a real handler.
    void RegisterPlaceholder(const std::string& name, TagHandler handler) {
        if (Has(name)) return;
        m_handlers[name] = std::move(handler);
        m_placeholders.insert(name);
        m_byName.fill({});
    }
    // nullptr for a name without handler.
    const TagHandler* Find(const std::string& name) const {
        auto it = m_handlers.find(name);
        return it == m_handlers.end() ? nullptr : &it->second;
    }
    // The same for a block's name, remembered by the shared name it points
    // at: the executor asks for every block.
    const TagHandler* Find(const CTagName& name) const {
        const std::string* key = &name.Str();
        SFound& found = m_byName[(reinterpret_cast<uintptr_t>(key) / alignof(std::string)) % m_byName.size()];
        if (found.name != key) found = {key, Find(name.Str())};
        return found.handler;
    }
    bool Has(const std::string& name) const { return m_handlers.count(name) != 0; }
    bool IsPlaceholder(const std::string& name) const { return m_placeholders.count(name) != 0; }

private:
    std::unordered_map<std::string, TagHandler> m_handlers;
    std::set<std::string> m_placeholders;
    // Handlers stay where they are when others are added, but a name
    // registered later must be found: each registration forgets these.
    struct SFound {
        const std::string* name = nullptr;
        const TagHandler* handler = nullptr;
    };
    mutable std::array<SFound, 64> m_byName{};
};

}  // namespace velmora
