// The save file container: "BOW", a kind byte, a 4-byte version, then one
// serialisation archive. Files live in the save directory and are replaced
// atomically, so an interrupted write leaves the previous file loadable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum ESaveKind : uint8_t {
    SAVE_KIND_GAME = 'S',
    SAVE_KIND_GLOBAL = 'G',
    SAVE_KIND_SYSTEM = 'X',
};

constexpr int32_t kSaveDataVersion = 1000;
constexpr size_t kSaveHeaderSize = 8;

struct CSaveFileView {
    uint8_t kind = 0;
    int32_t version = 0;
    // The archive bytes (inside the buffer that was parsed).
    std::span<const uint8_t> archive;
};

// Header plus archive bytes.
std::vector<uint8_t> EncodeSaveFile(uint8_t kind, std::span<const uint8_t> archive);
// True when the bytes are no save file: shorter than the header, another
// signature, or a version outside 1000 ... 1099.
bool ParseSaveFile(std::span<const uint8_t> bytes, CSaveFileView& view);

// Where a file of that name lives: the save directory ("SaveDataPath") plus
// the name (in UTF-8; a name that is not is read as Shift_JIS) with `\` taken
// as `/`. Empty when the name would leave the save
// directory (absolute, or a ".." component).
std::string SaveFilePath(std::string_view name);

// Writes header and archive into the save directory, atomically. True on
// failure (the previous file, if any, is untouched).
[[nodiscard]] bool WriteSaveFile(std::string_view name, uint8_t kind, std::span<const uint8_t> archive);
// Reads a whole file from the save directory. True when it is missing or
// unreadable.
[[nodiscard]] bool ReadSaveFile(std::string_view name, std::vector<uint8_t>& bytes);

}  // namespace velmora
