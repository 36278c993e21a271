/*
 * Holds the single store of settings and its typed lookups, which all go through Get.
 */
#include "platform/dynamic_variables.h"

namespace velmora {

namespace {
std::unique_ptr<CDynamicVariables> g_instance;
}

CDynamicVariables& CDynamicVariables::Instance() {
    if (!g_instance) g_instance = std::make_unique<CDynamicVariables>();
    return *g_instance;
}

// References obtained from Instance() dangle after this, so callers must not keep them past
// shutdown.
void CDynamicVariables::Destroy() { g_instance.reset(); }

template <class T>
T CDynamicVariables::Get(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return T{};
    // The stored type must match exactly, nothing is converted: after SetInt("a", 1), GetBool("a")
    // is false.
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : T{};
}

bool CDynamicVariables::GetBool(const std::string& key) const { return Get<bool>(key); }
int CDynamicVariables::GetInt(const std::string& key) const { return Get<int>(key); }
std::string CDynamicVariables::GetString(const std::string& key) const { return Get<std::string>(key); }
CDynamicVariables::Map CDynamicVariables::GetMap(const std::string& key) const { return Get<Map>(key); }

}  // namespace velmora
