// Splits a game path ("a\b\c.png") into directory, title and extension.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

class CFileName {
public:
    explicit CFileName(std::string_view path = {}, char separator = '\\') : m_path(path), m_separator(separator) {}

    const std::string& GetPath() const { return m_path; }
    // Text before the last separator ("" without one).
    std::string GetDirectory() const;
    // The directory plus the separator, or "" when there is no directory.
    std::string GetDirectoryWithSeparator() const;
    // The last component up to its last "." (the whole component without one).
    std::string GetTitle() const;
    // Directory with separator + title.
    std::string GetPathWithoutExtension() const;

private:
    std::string m_path;
    char m_separator;
};

}  // namespace velmora
