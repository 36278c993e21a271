// Splits a game path ("a\b\c.png") into directory, title and extension.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

class CFileName {
public:
    explicit CFileName(std::string_view path = {}, char separator = '\\')
        : path_(path), separator_(separator) {}

    const std::string& GetPath() const { return path_; }
    // Text before the last separator ("" without one).
    std::string GetDirectory() const;
    // The directory plus the separator, or "" when there is no directory.
    std::string GetDirectoryWithSeparator() const;
    // The last component up to its last "." (the whole component without one).
    std::string GetTitle() const;
    // Directory with separator + title.
    std::string GetPathWithoutExtension() const;

private:
    std::string path_;
    char separator_;
};

}  // namespace velmora
