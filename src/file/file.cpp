#include "file/file.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace velmora {

CFile::~CFile() { Close(); }

std::shared_ptr<CFile> CFile::Clone(bool) const { return std::make_shared<CFile>(); }

bool CFile::Open(std::string_view name) {
    Close();
    auto path = platform::ResolveDataPath(name);
    if (!path) return true;
    // fopen succeeds on directories; a directory is never game data.
    std::error_code ec;
    if (std::filesystem::is_directory(*path, ec)) return true;
    stream_ = std::fopen(path->c_str(), "rb");
    if (!stream_) return true;
    name_.assign(name);
    return false;
}

size_t CFile::Read(void* buffer, size_t length) {
    if (!stream_ || length == 0) return 0;
    return std::fread(buffer, 1, length, stream_);
}

int CFile::Seek(int64_t offset, int origin) {
    if (!stream_) return -1;
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return fseeko(stream_, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t CFile::Tell() {
    if (!stream_) return -1;
    return static_cast<int64_t>(ftello(stream_));
}

int64_t CFile::Size() {
    if (!stream_) return -1;
    off_t here = ftello(stream_);
    if (here < 0) return -1;
    if (fseeko(stream_, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(stream_);
    fseeko(stream_, here, SEEK_SET);
    return static_cast<int64_t>(end);
}

int CFile::Close() {
    name_.clear();
    if (!stream_) return -1;
    std::fclose(stream_);
    stream_ = nullptr;
    return 0;
}

const std::string& CFile::GetName() const { return name_; }

}  // namespace velmora
