// Tag name -> handler. Names are case-sensitive and matched exactly; one
// handler may serve several names and then reads the block's name.
#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "script/tag_handler.h"

namespace velmora {

class CTagTable {
public:
    // A later registration of the same name replaces the earlier one.
    void Register(const std::string& name, TagHandler handler) {
        m_handlers[name] = std::move(handler);
        m_placeholders.erase(name);
    }
    // A stand-in for a tag whose subsystem is not built; it never replaces
    // a real handler.
    void RegisterPlaceholder(const std::string& name, TagHandler handler) {
        if (Has(name)) return;
        m_handlers[name] = std::move(handler);
        m_placeholders.insert(name);
    }
    // nullptr for a name without handler.
    const TagHandler* Find(const std::string& name) const {
        auto it = m_handlers.find(name);
        return it == m_handlers.end() ? nullptr : &it->second;
    }
    bool Has(const std::string& name) const { return m_handlers.count(name) != 0; }
    bool IsPlaceholder(const std::string& name) const { return m_placeholders.count(name) != 0; }

private:
    std::unordered_map<std::string, TagHandler> m_handlers;
    std::set<std::string> m_placeholders;
};

}  // namespace velmora
