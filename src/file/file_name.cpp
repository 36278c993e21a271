/*
 * Cuts a path at its last separator; the longer results are joined from the shorter ones.
 */
#include "file/file_name.h"

namespace velmora {

std::string CFileName::GetDirectory() const {
    size_t at = m_path.rfind(m_separator);
    return at == std::string::npos ? std::string() : m_path.substr(0, at);
}

std::string CFileName::GetDirectoryWithSeparator() const {
    std::string dir = GetDirectory();
    if (!dir.empty()) dir += m_separator;
    return dir;
}

std::string CFileName::GetTitle() const {
    size_t at = m_path.rfind(m_separator);
    std::string last = at == std::string::npos ? m_path : m_path.substr(at + 1);
    // Only the last component is searched, so dots in directories do not count: a.b\c gives c, and
    // a\c.tar.gz gives c.tar.
    size_t dot = last.rfind('.');
    return dot == std::string::npos ? last : last.substr(0, dot);
}

std::string CFileName::GetPathWithoutExtension() const { return GetDirectoryWithSeparator() + GetTitle(); }

}  // namespace velmora
