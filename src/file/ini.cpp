/*
 * Turns ini text into a map of sections, each a map of keys to values, which the getters then
 * search. Load reads the file and passes its bytes to Parse, a state machine that gathers the
 * entries of one section and files them when the next section starts or the text ends. Parse adds
 * to the sections already held, so Clear must come first for a fresh start. The encoding must be
 * set before parsing, because it decides where each character ends.
 */
#include "file/ini.h"

#include <vector>

#include "base/encoding.h"
#include "base/leading_int.h"
#include "file/file_factory.h"

namespace velmora {

namespace {

std::string Trim(const std::string& s) {
    const char* blanks = "\r\n\t ";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

}  // namespace

bool CIni::Load(std::string_view name) {
    CVelmoraPackFileFactory factory;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(factory, name, bytes)) return true;
    m_name.assign(name);
    Parse(bytes);
    return false;
}

void CIni::Parse(std::string_view text) {
    Parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void CIni::Parse(std::span<const uint8_t> bytes) {
    enum class EState { LineStart, InSection, Key, Value, Comment };
    EState state = EState::LineStart;
    std::string section;
    Section entries;
    std::string key, value;
    bool escaped = false;

    // Trimming happens only here, so " a = 1 " is stored as "a" and "1". A repeated key
    // overwrites: a=1 followed by a=2 in one section leaves 2.
    auto store = [&] {
        entries[Trim(key)] = Trim(value);
        key.clear();
        value.clear();
    };

    size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0) ++end;

    size_t i = 0;
    while (i < end) {
        const uint8_t c = bytes[i];
        const char* p = reinterpret_cast<const char*>(bytes.data() + i);
        // A whole multibyte character, so that a trail byte is never syntax. A
        // lead byte cut off by the end is no syntax either and is kept below.
        const size_t n = CharLength(std::string_view(p, end - i), m_encoding);
        if (n > 1) {
            // The character is appended whole whether or not a backslash came before it. Without
            // this reset the backslash would act on the next single-byte character instead.
            escaped = false;
            switch (state) {
            case EState::LineStart: state = EState::Key; [[fallthrough]];
            case EState::Key: key.append(p, n); break;
            case EState::InSection: section.append(p, n); break;
            case EState::Value: value.append(p, n); break;
            case EState::Comment: break;
            }
            i += n;
            continue;
        }
        const char ch = static_cast<char>(c);
        switch (state) {
        case EState::LineStart:
            if (ch == '[') {
                // section still holds the name of the part just finished, so the entries are filed
                // before the name is cleared. The first bracket files the entries of "", even when
                // there are none.
                m_sections[section] = std::move(entries);
                entries = Section();
                section.clear();
                state = EState::InSection;
            } else if (ch == ';') {
                state = EState::Comment;
            } else if (ch != '\r' && ch != '\n' && ch != '\t' && ch != ' ') {
                state = EState::Key;
                // Skips the ++i below, so the Key state sees this same character and applies its
                // own rules to a leading backslash or "=".
                continue;  // the character is the key's first
            }
            break;
        case EState::InSection:
            if (escaped) {
                section += ch;
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == ']') {
                // Only the state changes, so the rest of the line is read like a new line: [a]x=1
                // puts x into section a.
                state = EState::LineStart;
            } else if (ch != '\r') {
                section += ch;
            }
            break;
        case EState::Key:
            if (escaped) {
                key += ch;
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '=') {
                // Only the first unescaped "=" splits the line, since Value gives it no meaning:
                // a=b=c has the key a and the value b=c.
                state = EState::Value;
            } else if (ch == '\n') {
                // A line without "=" holds no entry; it is dropped whole.
                key.clear();
                state = EState::LineStart;
            } else if (ch != '\r') {
                key += ch;
            }
            break;
        case EState::Value:
            if (ch == '\n') {
                store();
                state = EState::LineStart;
            } else if (ch != '\r') {
                value += ch;
            }
            break;
        case EState::Comment:
            if (ch == '\n') state = EState::LineStart;
            break;
        }
        ++i;
    }
    // The last line may end without a newline, so its pending entry is stored here.
    if (state == EState::Key || state == EState::Value) store();
    // No further bracket follows the last section, so it is filed here.
    m_sections[section] = std::move(entries);
}

// The pointer leads into m_sections; Clear, or a Parse that replaces the section, makes it
// invalid.
const std::string* CIni::Find(std::string_view section, std::string_view key) const {
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return nullptr;
    auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

std::string CIni::GetString(std::string_view section, std::string_view key) const {
    const std::string* v = Find(section, key);
    return v ? *v : std::string();
}

std::string CIni::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const std::string* v = Find(section, key);
    return v && !v->empty() ? *v : std::string(fallback);
}

int CIni::GetInt(std::string_view section, std::string_view key, int fallback) const {
    const std::string* v = Find(section, key);
    if (!v || v->empty()) return fallback;
    return LeadingInt(*v);
}

bool CIni::GetBool(std::string_view section, std::string_view key, bool fallback) const {
    const std::string* v = Find(section, key);
    if (!v || v->empty()) return fallback;
    return LeadingInt(*v) != 0;
}

const CIni::Section* CIni::GetSection(std::string_view section) const {
    auto s = m_sections.find(section);
    return s == m_sections.end() ? nullptr : &s->second;
}

}  // namespace velmora
