/*
 * Lists the registered tag names in sorted order, since the hash map gives them in no fixed order.
 */
#include "engine/tag_table.h"

#include <algorithm>

namespace velmora {

std::vector<std::string> CTagTable::Names() const {
    std::vector<std::string> names;
    names.reserve(handlers_.size());
    for (const auto& [name, handler] : handlers_) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora
