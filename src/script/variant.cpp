/*
 * Converts script values between 32-bit integers and text. A value has one authoritative form,
 * chosen by m_isString; ToString or ToInt derives the other on first use and keeps it, with
 * m_cacheValid telling whether it is current. The setters replace the authoritative form and must
 * drop that flag, or a reader would get the conversion of the previous value.
 */
#include "script/variant.h"

#include <charconv>

#include "script/char_scan.h"

namespace velmora {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsHexDigit(char c) { return DigitValue(c) < 16; }

bool IsNumericString(std::string_view text) {
    if (text.empty()) return false;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (size_t i = 2; i < text.size(); ++i)
            if (!IsHexDigit(text[i])) return false;
        return true;
    }
    size_t i = text[0] == '-' ? 1 : 0;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace

int32_t StringToInt(std::string_view text) {
    // A 32-bit strtoul: out-of-range values give all bits set, and a minus
    // sign negates in unsigned arithmetic.
    const int base = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 16 : 10;
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows: "0x1F" gives 31, while "0x" alone is
    // read as the digit 0 and stops at the x.
    if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && IsHexDigit(text[i + 2])) {
        i += 2;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i]);
        if (d >= base) break;
        value = value * base + d;
        // value is at most 0xFFFFFFFF before each step, so the 64-bit product cannot wrap. After
        // an overflow the result is -1 whatever the sign.
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    uint32_t result = static_cast<uint32_t>(value);
    if (overflow) return static_cast<int32_t>(0xFFFFFFFFu);
    if (negative) result = 0u - result;
    return static_cast<int32_t>(result);
}

const std::string& CVariant::ToString() const {
    if (!m_isString && !m_cacheValid) {
        // The longest result, -2147483648, has 11 characters. to_chars writes no terminator, hence
        // the end pointer.
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, m_number).ptr;
        m_text.assign(buffer, end);
        m_cacheValid = true;
    }
    return m_text;
}

// Const, yet it fills mutable members, as ToString does: two threads must not read one value at
// once without a lock.
int32_t CVariant::ToInt() const {
    if (m_isString && !m_cacheValid) {
        m_number = StringToInt(m_text);
        m_cacheValid = true;
    }
    return m_number;
}

void CVariant::SetString(std::string text) {
    m_text = std::move(text);
    m_isString = true;
    m_cacheValid = false;
}

void CVariant::AssignString(std::string_view text) {
    m_text.assign(text);
    m_isString = true;
    m_cacheValid = false;
}

void CVariant::SetInt(int32_t number) {
    m_number = number;
    m_isString = false;
    m_cacheValid = false;
}

bool CVariant::IsNumeric() const { return !m_isString || IsNumericString(m_text); }

}  // namespace velmora
