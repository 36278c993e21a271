// Writing pack archives (velmora-pack and tests).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "file/pack_index.h"

namespace velmora {

class CPackWriter {
public:
    struct CEntry {
        std::string name;  // `\` separators
        uint64_t size = 0;
        // Either held in memory or read from a file (any game name) at an offset.
        std::vector<uint8_t> bytes;
        std::string sourcePath;
        uint64_t sourceOffset = 0;
    };
    // (bytes written so far, total bytes)
    using Progress = std::function<void(uint64_t, uint64_t)>;

    explicit CPackWriter(EPackFormat format = EPackFormat::Pf2) : m_format(format) {}

    // `/` in names is stored as `\`. A later entry of the same name wins.
    void AddBytes(std::string_view name, std::vector<uint8_t> bytes);
    void AddFile(std::string_view name, std::string sourcePath, uint64_t offset, uint64_t size);
    // Entries by name, in byte order.
    const std::map<std::string, CEntry>& Entries() const { return m_entries; }
    // Sum of the entry sizes.
    uint64_t DataSize() const;

    // Writes the archive to path (atomically). With maxPartSize > 0, entries
    // are spread over the main archive and parts "<path>.000", ... so that
    // each file holds at most maxPartSize bytes of entry data (a larger entry
    // gets a file of its own). True on failure, reason in error.
    bool Write(std::string_view path, std::string* error = nullptr, uint64_t maxPartSize = 0,
               const Progress& progress = {});
    // How many part files Write makes for maxPartSize (besides the main file).
    size_t PartCount(uint64_t maxPartSize) const { return Groups(maxPartSize).size() - 1; }
    // The archive as bytes, laid out to start at base in its host file.
    bool ToBytes(std::vector<uint8_t>& out, uint64_t base = 0, std::string* error = nullptr);
    // Appends the archive to a copy of the host file at path (MZ or any other
    // executable): offsets are made absolute and the base goes into the last
    // four bytes. Written atomically; the file keeps its permissions.
    bool AppendTo(std::string_view hostPath, std::string* error = nullptr, const Progress& progress = {});

    // Where archive bytes go (a file or memory).
    class CSink;

private:
    // Entries in file order, cut into the main archive and its parts (one
    // group of all entries for maxPartSize 0).
    std::vector<std::vector<const CEntry*>> Groups(uint64_t maxPartSize) const;
    bool BuildIndex(const std::vector<const CEntry*>& entries, uint64_t base, std::vector<uint8_t>& out,
                    std::string* error) const;
    bool WriteArchive(CSink& sink, const std::vector<const CEntry*>& entries, uint64_t base, std::string* error,
                      const Progress& progress, uint64_t& done, uint64_t total) const;

    EPackFormat m_format;
    std::map<std::string, CEntry> m_entries;
};

}  // namespace velmora
