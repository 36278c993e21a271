// The process-wide configuration store: the parsed command line, paths and
// the ini.* values of system.ini. Every subsystem reads its settings here.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

namespace velmora {

class CDynamicVariables {
public:
    using Map = std::map<std::string, std::string>;

    // Created on first use.
    static CDynamicVariables& Instance();
    // Shutdown; a later Instance() starts empty.
    static void Destroy();

    void SetBool(const std::string& key, bool value) { m_values[key] = value; }
    void SetInt(const std::string& key, int value) { m_values[key] = value; }
    void SetString(const std::string& key, std::string value) { m_values[key] = std::move(value); }
    void SetMap(const std::string& key, Map value) { m_values[key] = std::move(value); }

    // A missing key (or one of another type) yields false, 0, "" or {}.
    bool GetBool(const std::string& key) const;
    int GetInt(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    Map GetMap(const std::string& key) const;
    bool Has(const std::string& key) const { return m_values.count(key) != 0; }

private:
    using Value = std::variant<bool, int, std::string, Map>;
    template <class T>
    T Get(const std::string& key) const;
    std::map<std::string, Value> m_values;
};

}  // namespace velmora
