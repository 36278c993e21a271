// Writes .rft files: the magic, the (offset, size) table of every code of
// the format's ranges, then the entries' bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::font {

class CRftWriter {
public:
    // digit: '0' ... '3' of the magic; utf8 only for '3'.
    CRftWriter(char digit, bool utf8) : m_digit(digit), m_utf8(utf8) {}

    // Codes outside the format's ranges are ignored; codes never set get an
    // empty entry (no glyph).
    void SetEntry(int code, std::vector<uint8_t> bytes) { m_entries[code] = std::move(bytes); }
    // Writes to path through a temporary file beside it. True on failure
    // (the reason in error).
    [[nodiscard]] bool Write(const std::string& path, std::string& error) const;

private:
    char m_digit;
    bool m_utf8;
    std::map<int, std::vector<uint8_t>> m_entries;
};

}  // namespace velmora::font
