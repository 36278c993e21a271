/*
 * Lays out pack archives and streams them to a file, to memory or onto the end of an executable.
 * Entries wait in a map sorted by name; Groups cuts that order into files, and for each file
 * BuildIndex produces the header that WriteArchive sends to a sink ahead of the entry data. Index
 * and data must follow the same entry order, because an offset is just the sum of what precedes
 * it. Functions returning bool give true on failure, and the first failure ends the work.
 */
#include "file/pack_writer.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "file/archive.h"
#include "file/byte_order.h"
#include "file/copy_bytes.h"
#include "file/pack_file.h"
#include "platform/file_system.h"

namespace velmora {

namespace {

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

// Returns true so that a caller can report and leave in one statement; error may be null.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return true;
}

}  // namespace

// Lets WriteArchive serve files and memory alike. Write returns true on failure and must take the
// bytes in call order, since nothing is ever sought or rewritten.
class CPackWriter::CSink {
public:
    virtual ~CSink() = default;
    virtual bool Write(const void* data, size_t size) = 0;
};

namespace {

class CMemorySink : public CPackWriter::CSink {
public:
    explicit CMemorySink(std::vector<uint8_t>& out) : m_out(out) {}
    bool Write(const void* data, size_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + size);
        return false;
    }

private:
    std::vector<uint8_t>& m_out;
};

// Borrows the writer; opening and committing stay with the caller, which commits only after the
// whole archive has gone through.
class CFileSink : public CPackWriter::CSink {
public:
    explicit CFileSink(platform::CAtomicFileWriter& out) : m_out(out) {}
    bool Write(const void* data, size_t size) override { return m_out.Write(data, size); }

private:
    platform::CAtomicFileWriter& m_out;
};

}  // namespace

void CPackWriter::AddBytes(std::string_view name, std::vector<uint8_t> bytes) {
    CEntry entry;
    entry.name = ToEntryName(name);
    // Must be read before bytes is moved from on the next line.
    entry.size = bytes.size();
    entry.bytes = std::move(bytes);
    m_entries.insert_or_assign(entry.name, std::move(entry));
}

// Nothing is opened here: the source is read when the archive is written, and must still hold size
// bytes from offset then. sourcePath must not be empty, since WriteArchive takes an empty path to
// mean an entry held in memory.
void CPackWriter::AddFile(std::string_view name, std::string sourcePath, uint64_t offset, uint64_t size) {
    CEntry entry;
    entry.name = ToEntryName(name);
    entry.size = size;
    entry.sourcePath = std::move(sourcePath);
    entry.sourceOffset = offset;
    m_entries.insert_or_assign(entry.name, std::move(entry));
}

// Serves as the progress total, so it leaves out headers and any copied host bytes, just as
// WriteArchive's done counter does.
uint64_t CPackWriter::DataSize() const {
    uint64_t total = 0;
    for (const auto& [name, entry] : m_entries) total += entry.size;
    return total;
}

bool CPackWriter::BuildIndex(const std::vector<const CEntry*>& entries, uint64_t base, std::vector<uint8_t>& out,
                             std::string* error) const {
    out.clear();
    const char signature[3] = {'p', 'f', static_cast<char>('0' + static_cast<int>(m_format))};
    out.insert(out.end(), signature, signature + 3);

    if (m_format == EPackFormat::Pf0) {
        // pf0 offsets count from the archive's start; the reader adds the base.
        const uint64_t header = 7 + uint64_t{entries.size()} * kPf0RecordSize;
        // The zero fill also supplies the padding behind each name. With two entries the header is
        // 7 + 2 * 268 = 543 bytes, so the first entry's data starts at 543.
        out.resize(header, 0);
        Store32(out.data() + 3, static_cast<uint32_t>(entries.size()));
        uint64_t at = header;
        for (size_t i = 0; i < entries.size(); ++i) {
            const CEntry& e = *entries[i];
            // A name of exactly 260 bytes is refused too, which leaves at least one zero after
            // every name.
            if (e.name.size() >= kPf0NameSize) return Fail(error, "name too long for pf0: " + e.name);
            if (at + e.size > kMax32 || base + at + e.size > kMax32) return Fail(error, "archive larger than 4 GiB");
            uint8_t* record = out.data() + 7 + i * kPf0RecordSize;
            std::memcpy(record, e.name.data(), e.name.size());
            Store32(record + kPf0NameSize, static_cast<uint32_t>(at));
            Store32(record + kPf0NameSize + 4, static_cast<uint32_t>(e.size));
            at += e.size;
        }
        return false;
    }

    // The index length does not depend on the offsets' values, so a first
    // pass with zeros measures it.
    auto build = [&](uint64_t dataStart, std::vector<uint8_t>& index) {
        CArchive archive;
        archive.Write(0, static_cast<int32_t>(entries.size()));
        uint64_t at = dataStart;
        for (const CEntry* e : entries) {
            archive.WriteString(0, e->name);
            if (m_format == EPackFormat::Pf1) {
                archive.Write(0, static_cast<uint32_t>(at));
                archive.Write(0, static_cast<uint32_t>(e->size));
            } else {
                archive.WriteObject(0, CPackFile::CHeader({}, at, e->size));
            }
            at += e->size;
        }
        index = archive.Finish();
        return at;
    };
    std::vector<uint8_t> index;
    build(0, index);
    // The 7 bytes are the signature and the index length. With base 1000 and a 50-byte index, the
    // first entry's data lies at 1057.
    const uint64_t dataStart = base + 7 + index.size();
    if (build(dataStart, index) > kMax32) return Fail(error, "archive larger than 4 GiB");
    // Done after the final pass, as build replaces the whole index. The signature and length stay
    // readable, and the length is unaffected.
    if (m_format == EPackFormat::Pf3) ScramblePackIndex(index.data(), index.size());
    out.resize(7);
    Store32(out.data() + 3, static_cast<uint32_t>(index.size()));
    out.insert(out.end(), index.begin(), index.end());
    return false;
}

// done is shared by all files of one Write call, so progress runs on from the main archive into
// its parts instead of starting again.
bool CPackWriter::WriteArchive(CSink& sink, const std::vector<const CEntry*>& entries, uint64_t base,
                               std::string* error, const Progress& progress, uint64_t& done, uint64_t total) const {
    std::vector<uint8_t> header;
    if (BuildIndex(entries, base, header, error)) return true;
    if (sink.Write(header.data(), header.size())) return Fail(error, "write failed");
    for (const CEntry* e : entries) {
        if (e->sourcePath.empty()) {
            if (!e->bytes.empty() && sink.Write(e->bytes.data(), e->bytes.size())) return Fail(error, "write failed");
            done += e->size;
            if (progress) progress(done, total);
            continue;
        }
        CFile source;
        if (source.Open(e->sourcePath)) return Fail(error, "cannot open " + e->sourcePath);
        if (source.Seek(static_cast<int64_t>(e->sourceOffset), 0) != 0)
            return Fail(error, "cannot seek in " + e->sourcePath);
        // CopyFileBytes reports one bool for both sides, so this remembers whether the sink was
        // the cause and picks the matching message.
        bool writeFailed = false;
        const bool bad = CopyFileBytes(source, e->size, [&](const uint8_t* data, size_t n) {
            writeFailed = sink.Write(data, n);
            done += n;
            if (progress) progress(done, total);
            return writeFailed;
        });
        if (bad) return Fail(error, writeFailed ? "write failed" : e->sourcePath + " is shorter than expected");
    }
    return false;
}

bool CPackWriter::ToBytes(std::vector<uint8_t>& out, uint64_t base, std::string* error) {
    out.clear();
    CMemorySink sink(out);
    uint64_t done = 0;
    // The temporary that Groups returns lives until the end of this full expression, so the
    // reference from front() stays valid throughout the call.
    return WriteArchive(sink, Groups(0).front(), base, error, {}, done, DataSize());
}

// The pointers refer into m_entries and hold only while the map is left alone. There is at least
// one group, so a writer without entries still yields an archive. For a limit of 10, sizes 4, 5,
// 20 and 3 in name order become {4, 5}, {20} and {3}; the check for an empty group keeps an
// oversized first entry from leaving an empty file before it.
std::vector<std::vector<const CPackWriter::CEntry*>> CPackWriter::Groups(uint64_t maxPartSize) const {
    std::vector<std::vector<const CEntry*>> groups(1);
    uint64_t groupSize = 0;
    for (const auto& [name, entry] : m_entries) {
        if (maxPartSize > 0 && !groups.back().empty() && groupSize + entry.size > maxPartSize) {
            groups.emplace_back();
            groupSize = 0;
        }
        groups.back().push_back(&entry);
        groupSize += entry.size;
    }
    return groups;
}

bool CPackWriter::Write(std::string_view path, std::string* error, uint64_t maxPartSize, const Progress& progress) {
    const auto groups = Groups(maxPartSize);
    // The extra one is the main archive, which is group 0; group 1 becomes part 0, "<path>.000".
    if (groups.size() > static_cast<size_t>(kMaxPackParts) + 1)
        return Fail(error, "more than 1000 part files needed; use a larger split size");
    const uint64_t total = DataSize();
    uint64_t done = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::string file = g == 0 ? std::string(path) : PackPartPath(path, static_cast<int>(g - 1));
        platform::CAtomicFileWriter out;
        if (out.Open(file)) return Fail(error, "cannot create " + file);
        CFileSink sink(out);
        // Base 0 because each part is a complete archive with its own index and offsets.
        if (WriteArchive(sink, groups[g], 0, error, progress, done, total)) return true;
        if (out.Commit()) return Fail(error, "cannot write " + file);
    }
    return false;
}

bool CPackWriter::AppendTo(std::string_view hostName, std::string* error, const Progress& progress) {
    const std::string hostPath(hostName);
    CFile host;
    if (host.Open(hostPath)) return Fail(error, "cannot open " + hostPath);
    const int64_t hostSize = host.Size();
    if (hostSize < 0) return Fail(error, "cannot tell the size of " + hostPath);
    uint8_t head[0x20] = {};
    size_t headSize = host.Read(head, sizeof head);
    if (headSize >= 2 && head[0] == 'M' && head[1] == 'Z') {
        // The reader would take a non-zero header field as the base.
        if (headSize < 0x20 || (head[0x1C] | head[0x1D] | head[0x1E] | head[0x1F]) != 0)
            return Fail(error, hostPath + ": executable header field 0x1C is in use");
    }
    const uint64_t base = static_cast<uint64_t>(hostSize);
    // The base must fit the four-byte tail; checking now avoids copying the host for nothing.
    if (base > kMax32) return Fail(error, hostPath + " is larger than 4 GiB");

    std::error_code ec;
    // Read before the commit puts a new file at this path; they are set again afterwards if this
    // read succeeded.
    const auto permissions = std::filesystem::status(hostPath, ec).permissions();
    platform::CAtomicFileWriter out;
    if (out.Open(hostPath)) return Fail(error, "cannot write " + hostPath);
    CFileSink sink(out);
    // Reading the header above moved the position, so the copy has to go back to the start.
    if (host.Seek(0, 0) != 0 ||
        CopyFileBytes(host, base, [&](const uint8_t* data, size_t n) { return sink.Write(data, n); }))
        return Fail(error, "cannot copy " + hostPath);
    uint64_t done = 0;
    if (WriteArchive(sink, Groups(0).front(), base, error, progress, done, DataSize())) return true;
    uint8_t tail[4];
    Store32(tail, static_cast<uint32_t>(base));
    if (sink.Write(tail, 4)) return Fail(error, "write failed");
    // The host is also the file being replaced, and some platforms refuse to replace a file that
    // is still open.
    host.Close();
    if (out.Commit()) return Fail(error, "cannot write " + hostPath);
    if (!ec) std::filesystem::permissions(hostPath, permissions, ec);
    return false;
}

}  // namespace velmora
