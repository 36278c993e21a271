// Reader of ini files (system.ini, tag.ini, font descriptions).
//
// Sections in brackets, key=value lines, `;` comments at line start (a `;`
// inside a value is part of the value), `\` escapes in section names and
// keys. Keys and values are trimmed; a later key or section of the same name
// replaces the earlier one. Entries before the first section belong to "".
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

class CIni {
public:
    using Section = std::map<std::string, std::string, std::less<>>;
    using Sections = std::map<std::string, Section, std::less<>>;

    CIni() = default;

    // Reads and parses a game file (archive entries included). True when the
    // file cannot be read; what was parsed before stays.
    bool Load(std::string_view name);
    // Parses bytes into this ini (up to the first zero byte, if any).
    void Parse(std::span<const uint8_t> bytes);
    void Parse(std::string_view text);
    void Clear() { m_sections.clear(); }

    // Encoding code of the text (0 Shift_JIS, 1 EUC-JP, 2 UTF-8): multibyte
    // characters are copied whole, so a trail byte is never taken as syntax.
    void SetEncoding(int encoding) { m_encoding = encoding; }
    int GetEncoding() const { return m_encoding; }
    const std::string& GetName() const { return m_name; }

    // The value; "" when the key is missing, fallback when it is missing or
    // empty.
    std::string GetString(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // The leading decimal integer of the value (0 when none); fallback when
    // the value is missing or empty.
    int GetInt(std::string_view section, std::string_view key, int fallback = 0) const;
    // Value's integer != 0; fallback when the value is missing or empty.
    bool GetBool(std::string_view section, std::string_view key, bool fallback = false) const;

    // A whole section, or null.
    const Section* GetSection(std::string_view section) const;
    const Sections& GetSections() const { return m_sections; }

private:
    const std::string* Find(std::string_view section, std::string_view key) const;

    std::string m_name;
    int m_encoding = 0;
    Sections m_sections;
};

}  // namespace velmora
