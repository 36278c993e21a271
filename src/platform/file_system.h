// Game data on disk: names as games written on Windows spell them, found on
// a case-sensitive file system; and files written so that a crash never
// leaves a half-written file in place of a good one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::platform {

// A game path on this system: `\` becomes `/`.
std::string ToSlashes(std::string_view path);

// Finds a plain file or directory for a game data name: `\` is taken as `/`,
// the exact name is tried first, then a case-insensitive match component by
// component, then (for a name that is not UTF-8) its Shift_JIS reading
// converted to UTF-8. Directory listings are cached. nullopt: not found.
std::optional<std::string> ResolveDataPath(std::string_view name);

// A name a script may give for a file: relative, no ".." component (`\`
// counts as `/`). Scripts reach only the game data and the save directory.
bool IsConfinedName(std::string_view name);

// Whether path, with symbolic links followed, lies inside directory; a path
// that does not exist yet is judged by its nearest existing folder.
bool StaysInside(std::string_view path, std::string_view directory);

// Removes the temporary files of atomic writes that a crash or a kill left
// below directory (only ours, by their naming, and only stale ones).
// Returns how many were removed.
int RemoveStaleTemporaryFiles(std::string_view directory);

// Forgets cached directory listings (after files were added or removed).
void ClearPathCache();
// Changes with every ClearPathCache: what was missing before may exist now.
uint64_t GameDataGeneration();

// Creates every missing directory of path (not the last component when
// lastIsFile). True on failure.
bool MakeDirectories(std::string_view path, bool lastIsFile);

// Writes a file through a temporary file in the same directory, flushed to
// disk and renamed into place. The old file stays intact until then.
class CAtomicFileWriter {
public:
    CAtomicFileWriter() = default;
    ~CAtomicFileWriter();  // abandons an uncommitted file
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    // True on failure. Missing directories are created.
    [[nodiscard]] bool Open(std::string_view path);
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames into place. True on failure (then the
    // target is untouched).
    bool Commit();
    void Abandon();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    bool m_failed = false;
    std::string m_path;
    std::string m_tempPath;
};

// Whole-file form of the writer above. True on failure.
[[nodiscard]] bool WriteFileAtomically(std::string_view path, std::span<const uint8_t> data);
// The same, the file's bytes given in parts that are written one after the
// other without being joined first.
[[nodiscard]] bool WriteFileAtomically(std::string_view path, std::span<const std::span<const uint8_t>> parts);

// Hook for tests: makes the next atomic write fail after this many bytes
// (negative: never).
void FailAtomicWritesAfter(int64_t bytes);

bool RemoveFile(std::string_view path);
std::string GetCurrentDir();
bool SetCurrentDir(std::string_view path);
// Absolute path of the running executable.
std::string ExecutablePath();

}  // namespace velmora::platform
