// Tag parameters that hold comma-separated lists ("1,2,3").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Every item, empty ones included; "" is one empty item.
inline std::vector<std::string> SplitComma(std::string_view data) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t comma = data.find(',', start);
        items.emplace_back(
            data.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

}  // namespace velmora
