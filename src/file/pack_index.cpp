/*
 * Reads the index of a pack archive into a map from entry name to location. ReadPackIndex first
 * finds the base where the archive starts, then checks the signature, whose digit selects the
 * layout: fixed-size records for pf0, or one length-prefixed block decoded through CArchive for
 * the others. Each location is checked against the file size before it is added. Entries go in as
 * they are read, so after a failure the map can hold those before the bad one.
 */
#include "file/pack_index.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "file/archive.h"
#include "file/byte_order.h"
#include "file/pack_key.h"

namespace velmora {

namespace {

// A short read counts as failure, so on false the whole buffer has been filled.
bool ReadAt(CFile& file, uint64_t at, void* buffer, size_t size) {
    if (file.Seek(static_cast<int64_t>(at), 0) != 0) return true;
    return file.Read(buffer, size) != size;
}

bool ReadU32At(CFile& file, uint64_t at, uint32_t& value) {
    uint8_t b[4];
    if (ReadAt(file, at, b, 4)) return true;
    value = Load32(b);
    return false;
}

bool IsSignature(const uint8_t* p) { return p[0] == 'p' && p[1] == 'f' && p[2] >= '0' && p[2] <= '3'; }

// CPackFile::AddArchive looks for the prefix "not an archive" in this text to decide whether to
// log, so that wording must stay in step with it.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return true;
}

}  // namespace

// The number is padded to three digits: part 7 of a.pfs is a.pfs.007.
std::string PackPartPath(std::string_view archivePath, int part) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", part);
    return std::string(archivePath) + suffix;
}

// XOR undoes itself, so a second call restores the data. The key starts at data[0], so the index
// must be passed whole, from its first byte.
void ScramblePackIndex(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) data[i] ^= kPackIndexKey[i % kPackIndexKey.size()];
}

bool ReadPackIndex(CFile& file, std::string_view archivePath, CPackFile::EntryMap& entries, CPackIndexInfo* info,
                   std::string* error) {
    const int64_t signedSize = file.Size();
    if (signedSize < 0) return Fail(error, "cannot tell the file size");
    const uint64_t fileSize = static_cast<uint64_t>(signedSize);
    uint8_t head[3];
    if (fileSize < 3 || ReadAt(file, 0, head, 3)) return Fail(error, "not an archive (file too short)");

    // An archive inside an executable starts at a base offset: the MZ header's
    // reserved field at 0x1C, or else (and for any other host) the last four
    // bytes of the file.
    uint64_t base = 0;
    bool fromTail = !IsSignature(head);
    if (head[0] == 'M' && head[1] == 'Z') {
        uint32_t field = 0;
        if (ReadU32At(file, 0x1C, field)) return Fail(error, "not an archive (short executable header)");
        base = field;
        // A zero field names no base, so the tail is used instead.
        fromTail = field == 0;
    }
    if (fromTail) {
        uint32_t tail = 0;
        // A three-byte file gets this far, and fileSize - 4 would wrap for it.
        if (fileSize < 4 || ReadU32At(file, fileSize - 4, tail)) return Fail(error, "not an archive");
        base = tail;
    }
    uint8_t sig[3];
    // base comes from the file itself, so it is compared with fileSize before the subtraction,
    // which would otherwise wrap.
    if (base > fileSize || fileSize - base < 3 || ReadAt(file, base, sig, 3) || !IsSignature(sig))
        return Fail(error, "not an archive (no pf0-pf3 signature)");
    const auto format = static_cast<EPackFormat>(sig[2] - '0');
    if (info) {
        info->format = format;
        info->base = base;
    }
    const std::string path(archivePath);

    uint32_t countOrLength = 0;
    // Seven bytes are the signature (3) and a number (4): the record count for pf0, the index
    // length in bytes for the rest.
    if (fileSize - base < 7 || ReadU32At(file, base + 3, countOrLength)) return Fail(error, "truncated archive header");

    if (format == EPackFormat::Pf0) {
        uint8_t record[kPf0RecordSize];
        // Records follow each other; one seek keeps the stream's buffering.
        if (file.Seek(static_cast<int64_t>(base + 7), 0) != 0) return Fail(error, "cannot read the index");
        for (uint32_t i = 0; i < countOrLength; ++i) {
            if (file.Read(record, sizeof record) != sizeof record)
                return Fail(error, "truncated index record " + std::to_string(i));
            // A name that fills its field has no zero byte, so the search stops at the field's
            // end.
            size_t nameLength = strnlen(reinterpret_cast<const char*>(record), kPf0NameSize);
            std::string name(reinterpret_cast<const char*>(record), nameLength);
            // Stored offsets count from the archive's start: base 1000 and a stored 200 give 1200
            // in the file.
            uint64_t offset = base + Load32(record + kPf0NameSize);
            uint64_t size = Load32(record + kPf0NameSize + 4);
            // Comparing with the space left avoids a sum that could overflow. In a file of 1000
            // bytes, offset 900 allows a size of at most 100.
            if (offset > fileSize || size > fileSize - offset)
                return Fail(error, "entry '" + name + "' lies outside the file");
            entries.insert_or_assign(std::move(name), CPackFile::CHeader(path, offset, size));
        }
        return false;
    }

    const uint64_t length = countOrLength;
    // Checked before the allocation, so a damaged length cannot ask for more memory than the file
    // has bytes.
    if (length > fileSize - base - 7) return Fail(error, "index length exceeds the file");
    std::vector<uint8_t> index(static_cast<size_t>(length));
    if (length > 0 && ReadAt(file, base + 7, index.data(), index.size())) return Fail(error, "cannot read the index");
    if (format == EPackFormat::Pf3) ScramblePackIndex(index.data(), index.size());

    CArchive archive(index);
    int32_t count = 0;
    if (archive.Failed() || archive.Read(0, count)) return Fail(error, "corrupt index header");
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
        std::string name;
        CPackFile::CHeader header;
        bool bad = archive.Read(0, name);
        if (!bad && format == EPackFormat::Pf1) {
            uint32_t offset = 0, size = 0;
            bad = archive.Read(0, offset) || archive.Read(0, size);
            header.offset = offset;
            header.size = size;
        } else if (!bad) {
            bad = archive.ReadObject(0, header);
        }
        if (bad) return Fail(error, "index entry " + std::to_string(i) + " runs past the index");
        if (header.offset > fileSize || header.size > fileSize - header.offset)
            return Fail(error, "entry '" + name + "' lies outside the file");
        // Replaces whatever path was loaded with the header, so the entry points at the file it
        // was read from.
        header.archivePath = path;
        // When a name occurs twice, the later entry wins.
        entries.insert_or_assign(std::move(name), std::move(header));
    }
    return false;
}

}  // namespace velmora
