/*
 * Opens a name either as a plain file or as a window inside an archive. Open fills m_header with
 * that window; Seek adds its offset, Tell subtracts it and Read stops at its end. Where entries
 * lie comes from a registry shared by all objects, which AddArchive fills on demand and
 * FindArchive searches without loading. ClearCache drops the indexes and the remembered misses but
 * keeps the game archive path and the extension.
 */
#include "file/pack_file.h"

#include <algorithm>
#include <set>

#include "base/log.h"
#include "file/pack_index.h"

namespace velmora {

namespace {

// index also keeps an archive that opened but failed to parse, with the entries read so far, so it
// is not parsed again. The names in missing depend on gameArchive and extension; the setters do
// not clear them, so ClearCache() must follow a change for those names to be searched again.
struct CRegistry {
    std::map<std::string, CPackFile::EntryMap, std::less<>> index;
    std::set<std::string, std::less<>> missing;
    std::string gameArchive;
    std::string extension = ".pfs";
};

CRegistry& Registry() {
    static CRegistry registry;
    return registry;
}

// Takes null as "no match", so a FindArchive result can be passed straight in.
const CPackFile::CHeader* FindEntry(const CPackFile::EntryMap* entries, std::string_view name) {
    if (!entries) return nullptr;
    auto it = entries->find(name);
    return it == entries->end() ? nullptr : &it->second;
}

}  // namespace

std::string ToEntryName(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

void CPackFile::CHeader::Save(CArchive& archive) const {
    archive.WriteString(0, archivePath);
    // Offset and size are written as 32 bits, so both must be below 4 GiB to load back unchanged.
    archive.Write(0, static_cast<uint32_t>(offset));
    archive.Write(0, static_cast<uint32_t>(size));
}

void CPackFile::CHeader::Load(CArchive& archive) {
    // Read into locals first, so a failed load leaves offset and size as they were.
    uint32_t o = 0, s = 0;
    if (archive.Read(0, archivePath) || archive.Read(0, o) || archive.Read(0, s)) return;
    offset = o;
    size = s;
}

CPackFile::~CPackFile() { Close(); }

std::shared_ptr<CFile> CPackFile::Clone(bool) const { return std::make_shared<CPackFile>(); }

bool CPackFile::OpenEntry(std::string_view name, const CHeader& entry) {
    CHeader copy = entry;  // entry may live in the registry
    // CFile::Open calls the virtual Close(), which resets m_header, so the header is set only
    // afterwards. It also sets m_name to the archive's path, which the entry name then replaces.
    if (CFile::Open(copy.archivePath)) return true;
    m_header = std::move(copy);
    m_name.assign(name);
    // Goes to the entry's first byte; m_header must already be set, as Seek adds its offset.
    return Seek(0, 0) != 0;
}

bool CPackFile::Open(std::string_view requested) {
    Close();
    std::string name = ToEntryName(requested);
    const bool hasSeparator = name.find('\\') != std::string::npos;

    if (!CFile::Open(name)) {
        // The base class version is needed: Size() of this class answers from m_header, which is
        // still empty here.
        int64_t size = CFile::Size();
        m_header = CHeader({}, 0, size > 0 ? static_cast<uint64_t>(size) : 0);
        return false;
    }

    auto& registry = Registry();
    if (!AddArchive(registry.gameArchive)) {
        if (const CHeader* entry = FindEntry(FindArchive(registry.gameArchive), name)) return OpenEntry(name, *entry);
    }
    // missing is consulted only after the disk and the game archive, so it saves just the prefix
    // search, and a file that appears on disk later is still found.
    if (!hasSeparator || registry.missing.count(name)) return true;

    // Prefix archives: a\b\c.png may be b\c.png in a.pfs or c.png in a\b.pfs.
    std::vector<size_t> separators;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '\\') separators.push_back(i);
    // Pass 0 asks only loaded indexes and pass 1 loads archives from disk, so a loaded archive
    // wins over an unloaded one with a shorter prefix. Within a pass, a\b\c.png tries a, a.pfs,
    // a\b, then a\b.pfs.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t at : separators) {
            const std::string prefix = name.substr(0, at);
            const std::string_view rest = std::string_view(name).substr(at + 1);
            const std::string withExtension = prefix + registry.extension;
            const EntryMap* entries = nullptr;
            if (pass == 0) {
                entries = FindArchive(prefix);
                if (!entries) entries = FindArchive(withExtension);
            } else if (!AddArchive(prefix)) {
                entries = FindArchive(prefix);
            } else if (!AddArchive(withExtension)) {
                entries = FindArchive(withExtension);
            }
            if (const CHeader* entry = FindEntry(entries, rest)) return OpenEntry(name, *entry);
        }
    }
    registry.missing.insert(std::move(name));
    return true;
}

size_t CPackFile::Read(void* buffer, size_t length) {
    if (!m_stream) return 0;
    const int64_t at = Tell();
    if (at < 0) return 0;
    // Tell() has confirmed that at is at most size, so this cannot wrap. With size 100 and at 90,
    // a request for 50 bytes gets 10.
    const uint64_t left = m_header.size - static_cast<uint64_t>(at);
    return CFile::Read(buffer, static_cast<size_t>(std::min<uint64_t>(length, left)));
}

int CPackFile::Seek(int64_t offset, int origin) {
    if (!m_stream) return -1;
    const auto start = static_cast<int64_t>(m_header.offset);
    const auto size = static_cast<int64_t>(m_header.size);
    switch (origin) {
    case 0: return CFile::Seek(start + offset, 0);
    // For an entry at offset 1000 with size 200, Seek(-50, 2) moves the stream to 1150.
    case 2: return CFile::Seek(start + size + offset, 0);
    case 1: {
        const int64_t here = CFile::Tell();
        if (here < 0) return -1;
        const int64_t target = here + offset;
        // A move out of the entry is ignored rather than reported.
        if (target < start || target > start + size) return 0;
        return CFile::Seek(target, 0);
    }
    default: return CFile::Seek(offset, 0);
    }
}

int64_t CPackFile::Tell() {
    const int64_t here = CFile::Tell();
    if (here < 0) return -1;
    const auto start = static_cast<int64_t>(m_header.offset);
    // Seeks from the start or end are not held to the window. Reporting -1 here makes Read return
    // 0 instead of bytes of a neighbouring entry.
    if (here < start || here - start > static_cast<int64_t>(m_header.size)) return -1;
    return here - start;
}

int64_t CPackFile::Size() { return m_stream ? static_cast<int64_t>(m_header.size) : -1; }

int CPackFile::Close() {
    m_header = CHeader();
    return CFile::Close();
}

const std::string& CPackFile::GetArchivePath() const { return m_header.archivePath; }

bool CPackFile::ListArchive(std::string_view archivePath, std::vector<std::string>& out) {
    if (AddArchive(archivePath)) return true;
    out.clear();
    if (const EntryMap* entries = FindArchive(archivePath)) {
        out.reserve(entries->size());
        for (const auto& [name, header] : *entries) out.push_back(name);
    }
    return false;
}

bool CPackFile::AddArchive(std::string_view archivePath, bool isPart) {
    auto& registry = Registry();
    // A registered archive counts as loaded, so its file is not read again until ClearCache().
    if (registry.index.find(archivePath) != registry.index.end()) return false;
    CFile file;
    if (file.Open(archivePath)) return true;
    // std::map nodes stay put, so this reference survives the parts below.
    EntryMap& entries = registry.index.emplace(std::string(archivePath), EntryMap()).first->second;
    std::string error;
    if (ReadPackIndex(file, archivePath, entries, nullptr, &error)) {
        // The executable is only probed for an appended archive; having none
        // is the normal case, not a fault worth a line in every log.
        const bool probedExecutable = !isPart && archivePath == registry.gameArchive &&
                                      !archivePath.ends_with(".pfs") && error.starts_with("not an archive");
        if (!probedExecutable)
            Log(2, "%.*s: %s", static_cast<int>(archivePath.size()), archivePath.data(), error.c_str());
        return true;
    }
    file.Close();
    if (isPart) return false;
    for (int k = 0; k < kMaxPackParts; ++k) {
        const std::string part = PackPartPath(archivePath, k);
        // A part that fails to load is skipped and does not end the loop, so the numbers may have
        // gaps. Later parts override the main archive and earlier parts: a name in both .000 and
        // .003 ends up pointing into .003.
        if (AddArchive(part, true)) continue;
        if (const EntryMap* partEntries = FindArchive(part))
            for (const auto& [name, header] : *partEntries) entries.insert_or_assign(name, header);
    }
    return false;
}

void CPackFile::SetGameArchivePath(std::string path) { Registry().gameArchive = std::move(path); }
const std::string& CPackFile::GetGameArchivePath() { return Registry().gameArchive; }
void CPackFile::SetArchiveExtension(std::string extension) { Registry().extension = std::move(extension); }
const std::string& CPackFile::GetArchiveExtension() { return Registry().extension; }

void CPackFile::ClearCache() {
    Registry().index.clear();
    Registry().missing.clear();
}

// Map nodes do not move, so the pointer holds while other archives are added, until ClearCache().
const CPackFile::EntryMap* CPackFile::FindArchive(std::string_view archivePath) {
    auto& index = Registry().index;
    auto it = index.find(archivePath);
    return it == index.end() ? nullptr : &it->second;
}

CVelmoraPackFile::~CVelmoraPackFile() = default;

std::shared_ptr<CFile> CVelmoraPackFile::Clone(bool) const { return std::make_shared<CVelmoraPackFile>(); }

}  // namespace velmora
