#include "platform/dynamic_variables.h"

namespace velmora {

namespace {
std::unique_ptr<CDynamicVariables> g_instance;
}

CDynamicVariables& CDynamicVariables::Instance() {
    if (!g_instance) g_instance = std::make_unique<CDynamicVariables>();
    return *g_instance;
}

void CDynamicVariables::Destroy() { g_instance.reset(); }

bool CDynamicVariables::GetBool(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    return false;
}

int CDynamicVariables::GetInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return 0;
}

std::string CDynamicVariables::GetString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return {};
}

CDynamicVariables::Map CDynamicVariables::GetMap(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    if (auto* m = std::get_if<Map>(&it->second)) return *m;
    return {};
}

}  // namespace velmora
