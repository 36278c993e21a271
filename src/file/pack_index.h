// Reading the index of one pack archive file (pf0-pf3, also appended to an
// executable). Used by CPackFile and by velmora-pack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "file/file.h"
#include "file/pack_file.h"

namespace velmora {

enum class EPackFormat { Pf0 = 0, Pf1 = 1, Pf2 = 2, Pf3 = 3 };

// A pf0 index record: zero-padded name, offset, size.
inline constexpr size_t kPf0NameSize = 260;
inline constexpr size_t kPf0RecordSize = kPf0NameSize + 8;

struct CPackIndexInfo {
    EPackFormat format = EPackFormat::Pf2;
    // Where the archive starts in its file (non-zero inside an executable).
    uint64_t base = 0;
};

// Reads the index of the archive in file (open, any position) into entries,
// each located in archivePath. Every length, count, offset and size is
// checked against the file's real size. Entries read before a fault stay in
// entries. True on failure, with a one-line reason in error.
bool ReadPackIndex(CFile& file, std::string_view archivePath, CPackFile::EntryMap& entries,
                   CPackIndexInfo* info = nullptr, std::string* error = nullptr);

// An archive's parts are "<path>.000" to "<path>.999"; the engine merges
// them in that order and the writer spills entries into them.
inline constexpr int kMaxPackParts = 1000;
std::string PackPartPath(std::string_view archivePath, int part);

// XORs index bytes with the pf3 key (the operation is its own inverse).
void ScramblePackIndex(uint8_t* data, size_t size);

}  // namespace velmora
