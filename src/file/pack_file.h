// Game files found either on disk or as entries of pack archives (.pfs).
//
// Archives are loaded lazily into a process-wide registry (archive path ->
// entry name -> where the entry lives) and names that failed a full lookup
// are remembered until ClearCache(). Entry names use `\` separators and are
// compared byte for byte; `/` in requested names is taken as `\`. The
// registry is not locked: all file access happens on the engine thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file/archive.h"
#include "file/file.h"

namespace velmora {

class CPackFile : public CFile {
public:
    // Where an entry lives. For a plain file: empty path, offset 0, size =
    // file length. Serialised as path, offset (4 bytes), size (4 bytes).
    class CHeader : public ISerializable {
    public:
        CHeader() = default;
        CHeader(std::string path, uint64_t start, uint64_t length)
            : archivePath(std::move(path)), offset(start), size(length) {}

        std::string archivePath;
        uint64_t offset = 0;
        uint64_t size = 0;

        bool operator==(const CHeader& other) const {
            return archivePath == other.archivePath && offset == other.offset && size == other.size;
        }
        void Save(CArchive& archive) const override;
        void Load(CArchive& archive) override;
    };
    // Entry name -> location, ordered byte-wise.
    using EntryMap = std::map<std::string, CHeader, std::less<>>;

    CPackFile() = default;
    ~CPackFile() override;

    std::shared_ptr<CFile> Clone(bool copyState = false) const override;
    // Lookup order: plain file on disk, the game archive, then archives named
    // by a prefix of the name (a\b\c.png in a.pfs as b\c.png, or in a\b.pfs
    // as c.png). True on failure.
    bool Open(std::string_view name) override;
    // Reads, seeks and tells are confined to the open entry's window.
    size_t Read(void* buffer, size_t length) override;
    int Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    int Close() override;

    // Archive holding the open entry; empty for a plain file.
    virtual const std::string& GetArchivePath() const;
    // Names of the entries of an archive (loading it if needed), in byte
    // order. True on failure.
    virtual bool ListArchive(std::string_view archivePath, std::vector<std::string>& out);
    // Loads an archive's index into the registry; without isPart its part
    // files "<path>.000" ... "<path>.999" are merged in. True on failure;
    // entries read before a fault stay registered.
    virtual bool AddArchive(std::string_view archivePath, bool isPart);
    bool AddArchive(std::string_view archivePath) { return AddArchive(archivePath, false); }

    const CHeader& GetHeader() const { return m_header; }

    // --- process-wide registry ---
    // The archive searched for every name (chosen at start-up).
    static void SetGameArchivePath(std::string path);
    static const std::string& GetGameArchivePath();
    // Extension of prefix archives, ".pfs" by default.
    static void SetArchiveExtension(std::string extension);
    static const std::string& GetArchiveExtension();
    // Forgets every loaded index and every missing name.
    static void ClearCache();
    // The loaded entries of an archive, or null when it is not loaded.
    static const EntryMap* FindArchive(std::string_view archivePath);

protected:
    bool OpenEntry(std::string_view name, const CHeader& header);

    CHeader m_header;
};

// A requested name spelled as entries are stored: `/` becomes `\`.
std::string ToEntryName(std::string_view name);

// The file class every subsystem instantiates.
class CVelmoraPackFile : public CPackFile {
public:
    CVelmoraPackFile() = default;
    ~CVelmoraPackFile() override;
    std::shared_ptr<CFile> Clone(bool copyState = false) const override;
};

}  // namespace velmora
