// A tag's name, interned: every block naming the same tag points at one
// shared string, so a block holds a pointer instead of a string of its own.
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

class CTagName {
public:
    CTagName() : m_text(&Empty()) {}
    explicit CTagName(std::string_view text) : m_text(Intern(text)) {}

    CTagName& operator=(std::string_view text) {
        m_text = Intern(text);
        return *this;
    }
    CTagName& operator=(const std::string& text) { return *this = std::string_view(text); }
    CTagName& operator=(const char* text) { return *this = std::string_view(text); }

    const std::string& Str() const { return *m_text; }
    operator const std::string&() const { return *m_text; }
    operator std::string_view() const { return *m_text; }

    // Read like the std::string the name used to be.
    bool empty() const { return m_text->empty(); }         // NOLINT(readability-identifier-naming)
    size_t size() const { return m_text->size(); }         // NOLINT(readability-identifier-naming)
    const char* data() const { return m_text->data(); }    // NOLINT(readability-identifier-naming)
    const char* c_str() const { return m_text->c_str(); }  // NOLINT(readability-identifier-naming)
    char operator[](size_t i) const { return (*m_text)[i]; }
    bool starts_with(std::string_view prefix) const {  // NOLINT(readability-identifier-naming)
        return m_text->starts_with(prefix);
    }

    friend bool operator==(const CTagName& a, const CTagName& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CTagName& a, std::string_view b) { return *a.m_text == b; }
    friend std::strong_ordering operator<=>(const CTagName& a, const CTagName& b) {
        return a.Str().compare(b.Str()) <=> 0;
    }

private:
    static const std::string& Empty();
    // The one shared copy of text; names live as long as the program.
    static const std::string* Intern(std::string_view text);

    const std::string* m_text;
};

}  // namespace velmora
