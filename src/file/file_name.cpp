#include "file/file_name.h"

namespace velmora {

std::string CFileName::GetDirectory() const {
    size_t at = path_.rfind(separator_);
    return at == std::string::npos ? std::string() : path_.substr(0, at);
}

std::string CFileName::GetDirectoryWithSeparator() const {
    std::string dir = GetDirectory();
    if (!dir.empty()) dir += separator_;
    return dir;
}

std::string CFileName::GetTitle() const {
    size_t at = path_.rfind(separator_);
    std::string last = at == std::string::npos ? path_ : path_.substr(at + 1);
    size_t dot = last.rfind('.');
    return dot == std::string::npos ? last : last.substr(0, dot);
}

std::string CFileName::GetPathWithoutExtension() const { return GetDirectoryWithSeparator() + GetTitle(); }

}  // namespace velmora
