// One script value: an integer or a string, converted on demand and cached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

class CVariant {
public:
    CVariant() = default;
    explicit CVariant(int32_t number) : m_number(number) {}
    explicit CVariant(std::string text) : m_isString(true), m_text(std::move(text)) {}

    // "%d" of an integer; the text of a string.
    const std::string& ToString() const;
    // The same, taken out of a value that is no longer needed.
    std::string TakeString() && {
        ToString();
        return std::move(m_text);
    }
    // Strings convert like an unsigned 32-bit strtoul (base 16 after "0x"),
    // read back as signed, so "-5" gives -5.
    int32_t ToInt() const;
    void SetString(std::string text);
    // The same, keeping the memory this value already has.
    void AssignString(std::string_view text);
    void SetInt(int32_t number);
    bool IsString() const { return m_isString; }
    // Integers; strings "0x" + hex digits or optional "-" + decimal digits.
    bool IsNumeric() const;

private:
    bool m_isString = false;
    mutable bool m_cacheValid = false;
    mutable std::string m_text;
    mutable int32_t m_number = 0;
};

// The string-to-integer conversion of CVariant::ToInt.
int32_t StringToInt(std::string_view text);

}  // namespace velmora
