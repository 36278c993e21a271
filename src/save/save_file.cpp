#include "save/save_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/charset.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"

namespace velmora {

namespace {
constexpr char kSignature[3] = {'B', 'O', 'W'};
// A save file is small; anything larger is not one of ours and is refused
// before it is read into memory.
constexpr uintmax_t kMaxSaveFileSize = uintmax_t{1} << 30;
}  // namespace

std::vector<uint8_t> EncodeSaveFile(uint8_t kind, std::span<const uint8_t> archive) {
    std::vector<uint8_t> out(kSaveHeaderSize);
    std::memcpy(out.data(), kSignature, 3);
    out[3] = kind;
    uint32_t v = static_cast<uint32_t>(kSaveDataVersion);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(v >> (8 * i));
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

bool ParseSaveFile(std::span<const uint8_t> bytes, CSaveFileView& view) {
    if (bytes.size() < kSaveHeaderSize) return true;
    if (std::memcmp(bytes.data(), kSignature, 3) != 0) return true;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[4 + i]) << (8 * i);
    int32_t version = static_cast<int32_t>(v);
    if (version / 100 != 10) return true;
    view.kind = bytes[3];
    view.version = version;
    view.archive = bytes.subspan(kSaveHeaderSize);
    return false;
}

std::string SaveFilePath(std::string_view name) {
    // Names from Shift_JIS scripts are stored under their UTF-8 spelling;
    // converting first also keeps a trail byte 0x5C from reading as `\`.
    const std::string relative =
        platform::ToSlashes(platform::IsValidUtf8(name) ? std::string(name) : platform::ToUtf8(name, 0));
    if (relative.empty() || !platform::StaysInFolder(relative)) return {};
    std::string dir = CDynamicVariables::Instance().GetString("SaveDataPath");
    if (dir.empty()) return relative;
    if (dir.back() != '/') dir += '/';
    return dir + relative;
}

bool WriteSaveFile(std::string_view name, uint8_t kind, std::span<const uint8_t> archive) {
    std::string path = SaveFilePath(name);
    if (path.empty()) return true;
    std::vector<uint8_t> bytes = EncodeSaveFile(kind, archive);
    return platform::WriteFileAtomically(path, bytes);
}

bool ReadSaveFile(std::string_view name, std::vector<uint8_t>& bytes) {
    std::string path = SaveFilePath(name);
    if (path.empty()) return true;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return true;
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxSaveFileSize) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;
    bytes.resize(static_cast<size_t>(size));
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return true;
    return false;
}

}  // namespace velmora
