/*
 * Wraps one stdio stream, where a null m_stream means closed. Reading and positioning test it
 * first, so a closed object answers 0 or -1. Open drops the previous file before looking for the
 * new one, so a failed Open leaves the object closed with an empty name.
 */
#include "file/file.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace velmora {

CFile::~CFile() { Close(); }

std::shared_ptr<CFile> CFile::Clone(bool) const { return std::make_shared<CFile>(); }

bool CFile::Open(std::string_view name) {
    // Close() is virtual, so a derived class resets its own state here. Such a class must set that
    // state after this Open returns.
    Close();
    auto path = platform::ResolveDataPath(name);
    if (!path) return true;
    // fopen succeeds on directories; a directory is never game data.
    std::error_code ec;
    if (std::filesystem::is_directory(*path, ec)) return true;
    m_stream = std::fopen(path->c_str(), "rb");
    if (!m_stream) return true;
    m_name.assign(name);
    return false;
}

size_t CFile::Read(void* buffer, size_t length) {
    if (!m_stream || length == 0) return 0;
    return std::fread(buffer, 1, length, m_stream);
}

int CFile::Seek(int64_t offset, int origin) {
    if (!m_stream) return -1;
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return fseeko(m_stream, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t CFile::Tell() {
    if (!m_stream) return -1;
    return static_cast<int64_t>(ftello(m_stream));
}

// Measures by seeking to the end, then returns to the old position so that reading can go on from
// there.
int64_t CFile::Size() {
    if (!m_stream) return -1;
    off_t here = ftello(m_stream);
    if (here < 0) return -1;
    if (fseeko(m_stream, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(m_stream);
    fseeko(m_stream, here, SEEK_SET);
    return static_cast<int64_t>(end);
}

int CFile::Close() {
    m_name.clear();
    if (!m_stream) return -1;
    std::fclose(m_stream);
    m_stream = nullptr;
    return 0;
}

const std::string& CFile::GetName() const { return m_name; }

}  // namespace velmora
