/*
 * Puts the 8-byte header in front of archive bytes, takes it off again, and moves such files
 * between memory and the save directory. Reading takes two steps: ReadSaveFile hands over raw
 * bytes unchecked, then ParseSaveFile tests the header and finds the archive. Both disk functions
 * get their path from SaveFilePath, where an empty path means a refused name.
 */
#include "save/save_file.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "file/byte_order.h"
#include "platform/charset.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"

namespace velmora {

namespace {
constexpr char kSignature[3] = {'B', 'O', 'W'};
// A save file is small; anything larger is not one of ours and is refused
// before it is read into memory.
constexpr uintmax_t kMaxSaveFileSize = uintmax_t{1} << 30;

std::array<uint8_t, kSaveHeaderSize> SaveFileHeader(uint8_t kind) {
    std::array<uint8_t, kSaveHeaderSize> header{};
    std::memcpy(header.data(), kSignature, 3);
    header[3] = kind;
    Store32(header.data() + 4, static_cast<uint32_t>(kSaveDataVersion));
    return header;
}

}  // namespace

std::vector<uint8_t> EncodeSaveFile(uint8_t kind, std::span<const uint8_t> archive) {
    const auto header = SaveFileHeader(kind);
    std::vector<uint8_t> out;
    out.reserve(header.size() + archive.size());
    out.assign(header.begin(), header.end());
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

bool ParseSaveFile(std::span<const uint8_t> bytes, CSaveFileView& view) {
    if (bytes.size() < kSaveHeaderSize) return true;
    if (std::memcmp(bytes.data(), kSignature, 3) != 0) return true;
    uint32_t v = 0;
    // The low byte comes first: E8 03 00 00 reads as 0x3E8, which is 1000.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[4 + i]) << (8 * i);
    int32_t version = static_cast<int32_t>(v);
    // Integer division: 1099 / 100 is 10 and passes, 1100 / 100 is 11 and is refused.
    if (version / 100 != 10) return true;
    // The view is filled only after every check, so refused bytes leave it as it was.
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
    if (!platform::IsConfinedName(relative)) return {};
    std::string dir = CDynamicVariables::Instance().GetString("SaveDataPath");
    if (dir.empty()) return relative;
    if (dir.back() != '/') dir += '/';
    return dir + relative;
}

bool WriteSaveFile(std::string_view name, uint8_t kind, std::span<const uint8_t> archive) {
    std::string path = SaveFilePath(name);
    // A link inside the save directory must not lead the write out of it.
    if (path.empty() || !platform::StaysInside(path, CDynamicVariables::Instance().GetString("SaveDataPath")))
        return true;
    // The spans in parts own nothing, so header has to stay alive until the write returns.
    const auto header = SaveFileHeader(kind);
    const std::span<const uint8_t> parts[] = {header, archive};
    return platform::WriteFileAtomically(path, parts);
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
    // From here on bytes is changed: after a failed read it has the new size but not the whole
    // content, so callers must go by the result.
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips the read and counts as success; ParseSaveFile then refuses it as shorter
    // than a header.
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return true;
    return false;
}

}  // namespace velmora
