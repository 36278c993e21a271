/*
 * Builds, lists, unpacks and appends archives for a command-line tool. Reading commands first load
 * the archive into a map from entry name to header, whose archive path, offset and size locate the
 * entry's bytes. Writing commands queue such locations in a CPackWriter, which is then told to
 * write the output. The file, reader and writer calls tested here return true on failure, and a
 * failure turns into a message on stderr and exit status 1.
 */
#include "pack_commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "file/copy_bytes.h"
#include "file/pack_file.h"
#include "file/pack_writer.h"
#include "platform/file_system.h"
#include "progress_bar.h"

namespace velmora::pack {

namespace fs = std::filesystem;

namespace {

// Returns 1 so that a command can print its message and leave with a failing status in a single
// return statement.
int Error(const std::string& text) {
    std::fprintf(stderr, "velmora-pack: %s\n", text.c_str());
    return 1;
}

// Loads an archive (and its parts) with the engine's reader; a fault in the
// main archive is reported with its reason.
const CPackFile::EntryMap* LoadArchive(const std::string& path, EPackFormat& format) {
    CFile file;
    if (file.Open(path)) {
        Error("cannot open " + path);
        return nullptr;
    }
    // This first read of the index supplies the format and the text of a failure. Its entries are
    // dropped; the map handed back is looked up after the second load, under the same path string.
    CPackFile::EntryMap entries;
    CPackIndexInfo info;
    std::string error;
    if (ReadPackIndex(file, path, entries, &info, &error)) {
        Error(path + ": " + error);
        return nullptr;
    }
    format = info.format;
    CVelmoraPackFile pack;
    if (pack.AddArchive(path)) {
        Error(path + ": cannot load the archive");
        return nullptr;
    }
    return CPackFile::FindArchive(path);
}

// The entry name as path components below the target directory; empty when
// the name could lead outside it (absolute, "..", ".", empty components).
std::vector<std::string> SafeComponents(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        // Both separators split, so "a\b/c" gives a, b, c. A leading, trailing or doubled
        // separator yields an empty part: "/etc/x" starts with one and is rejected as a whole, as
        // is the empty name.
        size_t end = name.find_first_of("\\/", start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return {};
        parts.push_back(std::move(part));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Returns true on failure with the reason in error. The source is header.archivePath, not the
// archive named on the command line, because an entry may lie in a part file.
bool ExtractEntry(const CPackFile::CHeader& header, const fs::path& target, std::string& error) {
    CFile source;
    if (source.Open(header.archivePath) || source.Seek(static_cast<int64_t>(header.offset), 0) != 0) {
        error = "cannot read " + header.archivePath;
        return true;
    }
    platform::CAtomicFileWriter out;
    if (out.Open(target.string())) {
        error = "cannot create " + target.string();
        return true;
    }
    if (CopyFileBytes(source, header.size, [&](const uint8_t* data, size_t n) { return out.Write(data, n); })) {
        error = "cannot copy to " + target.string();
        return true;
    }
    // Reached only once the copy has succeeded, so a read or write error leaves the output
    // uncommitted.
    if (out.Commit()) {
        error = "cannot write " + target.string();
        return true;
    }
    return false;
}

}  // namespace

int Create(const std::string& out, const std::string& dir, EPackFormat format, uint64_t split) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return Error(dir + " is not a directory");
    const fs::path root = fs::canonical(dir, ec);
    if (ec) return Error("cannot read " + dir);
    // The output may not exist yet, which weakly_canonical accepts. Both paths must be resolved
    // the same way, because the loop compares them as plain strings.
    const fs::path outPath = fs::weakly_canonical(out, ec);
    const std::string outPrefix = outPath.string();

    CPackWriter writer(format);
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) return Error("cannot read " + dir + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) return Error("cannot read " + dir + ": " + ec.message());
        // A link to a regular file passes this test and is packed, but the iterator does not
        // descend into linked directories by default. Directories are skipped, so empty ones leave
        // no entry.
        if (!it->is_regular_file(ec)) continue;
        const std::string full = it->path().string();
        // The archive being written (and its parts) is not part of itself.
        if (full == outPrefix || (full.size() == outPrefix.size() + 4 && full.rfind(outPrefix + ".", 0) == 0)) continue;
        // Names are relative to the root and use forward slashes, so any backslash left belongs to
        // the file name itself and would be split on extraction.
        std::string name = it->path().lexically_relative(root).generic_string();
        if (name.find('\\') != std::string::npos)
            return Error("file name holds a backslash, which archives use as separator: " + full);
        writer.AddFile(name, full, 0, it->file_size(ec));
        if (ec) return Error("cannot read " + full);
    }

    std::string error;
    {
        tools::CProgressBar bar("packing");
        if (writer.Write(out, &error, split, std::ref(bar))) return Error(out + ": " + error);
    }
    // Leftover parts of an earlier build would be merged in by the engine.
    size_t parts = 0;
    // Every possible part number is probed, so a gap in the numbering does not hide later parts.
    // With five on disk and three written, the warning reports two.
    for (int k = 0; k < kMaxPackParts; ++k)
        if (fs::exists(PackPartPath(out, k), ec)) ++parts;
    const size_t writtenParts = writer.PartCount(split);
    if (parts > writtenParts)
        std::fprintf(
            stderr,
            "velmora-pack: warning: %s has %zu older part files (%s.NNN) that the engine will merge in; remove them\n",
            out.c_str(), parts - writtenParts, out.c_str());
    std::fprintf(stderr, "%s: %zu entries, %zu part files\n", out.c_str(), writer.Entries().size(), writtenParts);
    return 0;
}

int List(const std::string& archive) {
    EPackFormat format;
    const CPackFile::EntryMap* entries = LoadArchive(archive, format);
    if (!entries) return 1;
    // Entry lines go to stdout and the summary to stderr, so piped output holds only entries.
    for (const auto& [name, header] : *entries)
        std::printf("%12llu  %s\n", static_cast<unsigned long long>(header.size), name.c_str());
    std::fprintf(stderr, "%s: pf%d, %zu entries\n", archive.c_str(), static_cast<int>(format), entries->size());
    return 0;
}

int Extract(const std::string& archive, const std::string& dir) {
    EPackFormat format;
    const CPackFile::EntryMap* entries = LoadArchive(archive, format);
    if (!entries) return 1;
    std::error_code ec;
    // The outcome is judged by the directory test that follows, so a target that already exists is
    // accepted.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return Error("cannot create " + dir);
    const fs::path root(dir);

    uint64_t total = 0, done = 0;
    for (const auto& [name, header] : *entries) total += header.size;
    // A failed entry does not stop the others, but a single failure makes the exit status 1.
    int failures = 0;
    tools::CProgressBar bar("extracting");
    for (const auto& [name, header] : *entries) {
        const std::vector<std::string> parts = SafeComponents(name);
        if (parts.empty()) {
            Error("refused entry that would leave the target directory: " + name);
            ++failures;
            continue;
        }
        // A symbolic link already in the target tree could lead outside it.
        fs::path target = root;
        bool throughLink = false;
        for (const auto& part : parts) {
            target /= part;
            // Each prefix is tested: for "a/b/c" that is a, a/b and a/b/c below the root.
            // symlink_status examines the link itself instead of following it, and a path that
            // does not exist yet passes.
            if (fs::is_symlink(fs::symlink_status(target, ec))) throughLink = true;
        }
        if (throughLink) {
            Error("refused entry that passes through a symbolic link: " + name);
            ++failures;
            continue;
        }
        std::string error;
        if (ExtractEntry(header, target, error)) {
            Error(name + ": " + error);
            ++failures;
            continue;
        }
        done += header.size;
        bar(done, total);
    }
    return failures ? 1 : 0;
}

int Append(const std::string& executable, const std::string& archive) {
    EPackFormat format;
    const CPackFile::EntryMap* entries = LoadArchive(archive, format);
    if (!entries) return 1;
    CPackWriter writer(format);
    // Each entry keeps its own source file, offset and size, so entries from the main archive and
    // its parts are gathered into one writer without being unpacked to disk.
    for (const auto& [name, header] : *entries) writer.AddFile(name, header.archivePath, header.offset, header.size);
    std::string error;
    tools::CProgressBar bar("appending");
    if (writer.AppendTo(executable, &error, std::ref(bar))) return Error(executable + ": " + error);
    return 0;
}

}  // namespace velmora::pack
