/*
 * Finds game files whose names differ in case or encoding from those on disk, checks that paths
 * stay within a directory, and replaces files in one step. Lookups go through ResolveDataPath,
 * which walks a path component by component over cached directory listings. Writes go through
 * CAtomicFileWriter: Open, then Write as often as needed, then Commit, with Abandon undoing an
 * unfinished file. Functions here that return bool for an operation, as opposed to a question,
 * return true on failure.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/charset.h"

namespace velmora::platform {

namespace {

struct DirListing {
    struct timespec mtime {};
    std::vector<std::string> names;
};

std::map<std::string, DirListing>& ListingCache() {
    static std::map<std::string, DirListing> cache;
    return cache;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Entries of a directory, re-read only when the directory has changed.
const std::vector<std::string>* ListDirectory(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto& cache = ListingCache();
    auto it = cache.find(dir);
    // Adding, removing or renaming an entry changes the directory's modification time, so an equal
    // time to the nanosecond lets the old list stand.
    if (it != cache.end() && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return &it->second.names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return nullptr;
    DirListing listing;
    // The time from before the reading is stored, so a change made during it shows up as a
    // difference on the next call.
    listing.mtime = st.st_mtim;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") listing.names.push_back(std::move(n));
    }
    ::closedir(d);
    auto& slot = cache[dir];
    slot = std::move(listing);
    // The pointer holds until this directory is read again or the cache is cleared, so callers use
    // it at once.
    return &slot.names;
}

// Folds only A to Z; bytes outside ASCII must be equal, whatever the locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::optional<std::string> ResolveIgnoringCase(const std::string& path) {
    // An exact name wins and costs a single stat; the walk below runs only when that misses.
    if (Exists(path)) return path;
    std::string current;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        current = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string component = path.substr(pos, slash - pos);
        pos = slash + 1;
        // Skips doubled slashes and ".", neither of which names an entry to look up.
        if (component.empty() || component == ".") {
            if (slash == path.size()) break;
            continue;
        }
        std::string base = current.empty() ? std::string(".") : current;
        std::string joined =
            current.empty() ? component : (current.back() == '/' ? current + component : current + "/" + component);
        // Only a component missing under its exact name is searched for. "Data/BG.png" with
        // "data/bg.PNG" on disk becomes "data" first and then "data/bg.PNG". If several entries
        // differ only in case, the first one listed is taken.
        if (component != ".." && !Exists(joined)) {
            const auto* names = ListDirectory(base);
            if (!names) return std::nullopt;
            const std::string* match = nullptr;
            for (const auto& n : *names) {
                if (EqualsIgnoreCase(n, component)) {
                    match = &n;
                    break;
                }
            }
            if (!match) return std::nullopt;
            joined = current.empty() ? *match : (current.back() == '/' ? current + *match : current + "/" + *match);
        }
        current = joined;
        if (slash == path.size()) break;
    }
    if (current.empty() || !Exists(current)) return std::nullopt;
    return current;
}

// Bytes that atomic writes may still put out before they fail, shared by all writers; negative
// means no limit.
int64_t g_fail_after = -1;

}  // namespace

std::string ToSlashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::optional<std::string> ResolveDataPath(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::string path = ToSlashes(name);
    if (auto found = ResolveIgnoringCase(path)) return found;
    // A name that is valid UTF-8 is not tried as CP932, so plain ASCII names cost no second walk.
    if (!IsValidUtf8(path)) {
        if (auto utf8 = ConvertCharset(path, "CP932", "UTF-8")) return ResolveIgnoringCase(*utf8);
    }
    return std::nullopt;
}

namespace {
uint64_t g_dataGeneration = 0;
}  // namespace

void ClearPathCache() {
    ListingCache().clear();
    // Lets code that remembers an earlier GameDataGeneration() notice that its data may be out of
    // date.
    ++g_dataGeneration;
}

uint64_t GameDataGeneration() { return g_dataGeneration; }

bool IsConfinedName(std::string_view name) {
    const std::string path = ToSlashes(name);
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Compares whole components, so "a/../b" is refused while "a..b/c" passes.
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool StaysInside(std::string_view path, std::string_view directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Links are followed as far as the path exists; the rest, free of "..",
    // adds no way out.
    const fs::path base = fs::weakly_canonical(fs::absolute(directory.empty() ? "." : std::string(directory)), error);
    if (error) return false;
    const fs::path real = fs::weakly_canonical(fs::absolute(ToSlashes(path)), error);
    if (error) return false;
    auto relative = real.lexically_relative(base);
    // With base /game, /game/save/x gives "save/x" and is inside, while /other gives "../other"
    // and is not. The directory itself gives "." and counts as inside.
    return !relative.empty() && *relative.begin() != "..";
}

int RemoveStaleTemporaryFiles(std::string_view directory) {
    namespace fs = std::filesystem;
    // A writer of another process may still be busy with a fresh one.
    constexpr auto kStale = std::chrono::minutes(1);
    const auto isOurs = [](const std::string& name) {
        // "<file>.tmp-XXXXXX", the suffix as mkstemp fills it.
        const size_t at = name.rfind(".tmp-");
        // The length 11 is the five characters of ".tmp-" plus the six that mkstemp fills in. A
        // name with nothing before the suffix is left alone.
        if (at == std::string::npos || at == 0 || name.size() - at != 11) return false;
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at) + 5, name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    };
    std::error_code error;
    fs::recursive_directory_iterator it(std::string(directory), error), end;
    int removed = 0;
    const auto now = fs::file_time_type::clock::now();
    // increment sets error anew, so a file that cannot be examined or removed is passed over, and
    // only a failure to walk on ends the loop.
    for (; !error && it != end; it.increment(error)) {
        // is_regular_file follows links, hence the separate test that keeps links to regular
        // files.
        if (!it->is_regular_file(error) || it->is_symlink(error) || !isOurs(it->path().filename().string())) continue;
        const auto written = it->last_write_time(error);
        if (error || now - written < kStale) continue;
        if (fs::remove(it->path(), error)) ++removed;
    }
    return removed;
}

bool MakeDirectories(std::string_view path, bool lastIsFile) {
    const std::string p = ToSlashes(path);
    size_t end = p.size();
    if (lastIsFile) {
        size_t slash = p.rfind('/');
        if (slash == std::string::npos) return false;
        end = slash;
    }
    // Creates each prefix in turn: "save/a/b.dat" with lastIsFile has end = 6 and makes "save",
    // then "save/a". Starting at 1 keeps a leading slash from yielding an empty prefix.
    for (size_t i = 1; i <= end; ++i) {
        if (i == end || p[i] == '/') {
            std::string prefix = p.substr(0, i);
            if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
                struct stat st {};
                // mkdir may fail for another reason on a directory that is already there, such as
                // one on a read-only file system; that is no failure as long as the prefix exists.
                if (::stat(prefix.c_str(), &st) != 0) return true;
            }
        }
    }
    struct stat st {};
    // EEXIST is also what a plain file of that name gives, so the end result is checked to be a
    // directory.
    return end > 0 && (::stat(p.substr(0, end).c_str(), &st) != 0 || !S_ISDIR(st.st_mode));
}

CAtomicFileWriter::~CAtomicFileWriter() { Abandon(); }

bool CAtomicFileWriter::Open(std::string_view path) {
    Abandon();
    m_path = ToSlashes(path);
    MakeDirectories(m_path, true);
    // The temporary file lies beside its target because rename cannot cross file systems.
    // RemoveStaleTemporaryFiles recognizes leftovers by this suffix, so the two must change
    // together.
    m_tempPath = m_path + ".tmp-XXXXXX";
    m_fd = ::mkstemp(m_tempPath.data());
    m_failed = m_fd < 0;
    // mkstemp creates the file readable by its owner alone.
    if (m_fd >= 0) ::fchmod(m_fd, 0644);
    return m_failed;
}

bool CAtomicFileWriter::Write(const void* data, size_t size) {
    // A failure sticks: later writes fail too, and Commit then deletes the temporary file instead
    // of renaming it.
    if (m_fd < 0 || m_failed) return true;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        size_t chunk = size;
        if (g_fail_after >= 0) {
            if (g_fail_after == 0) {
                m_failed = true;
                return true;
            }
            // With 10 bytes left and 16 to write, 10 go out and the next round fails, which leaves
            // a partly written temporary file as a full disk would.
            if (static_cast<int64_t>(chunk) > g_fail_after) chunk = static_cast<size_t>(g_fail_after);
        }
        ssize_t n = ::write(m_fd, p, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_failed = true;
            return true;
        }
        if (g_fail_after >= 0) g_fail_after -= n;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return false;
}

bool CAtomicFileWriter::Commit() {
    if (m_fd < 0) return true;
    // The contents must reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file.
    bool bad = m_failed || ::fsync(m_fd) != 0;
    // close stands on the left so that it runs even when something has failed already.
    bad = (::close(m_fd) != 0) || bad;
    m_fd = -1;
    if (!bad) bad = ::rename(m_tempPath.c_str(), m_path.c_str()) != 0;
    if (bad) {
        ::unlink(m_tempPath.c_str());
    } else {
        // Flushes the directory so that the rename itself survives a crash. Its outcome does not
        // count, since the new file is already in place.
        size_t slash = m_path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : m_path.substr(0, slash));
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    m_tempPath.clear();
    return bad;
}

// Does nothing harmful when no file is open, so Open and the destructor call it unconditionally;
// after Commit, m_fd is -1 and the finished file stays.
void CAtomicFileWriter::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_tempPath.c_str());
    }
    m_tempPath.clear();
    m_failed = false;
}

bool WriteFileAtomically(std::string_view path, std::span<const uint8_t> data) {
    return WriteFileAtomically(path, std::span<const std::span<const uint8_t>>(&data, 1));
}

bool WriteFileAtomically(std::string_view path, std::span<const std::span<const uint8_t>> parts) {
    CAtomicFileWriter writer;
    if (writer.Open(path)) return true;
    // An early return leaves the cleanup to the writer's destructor, and the old file at path
    // remains untouched.
    for (const std::span<const uint8_t> part : parts)
        if (writer.Write(part.data(), part.size())) return true;
    return writer.Commit();
}

void FailAtomicWritesAfter(int64_t bytes) { g_fail_after = bytes; }

bool RemoveFile(std::string_view path) { return ::unlink(ToSlashes(path).c_str()) != 0; }

std::string GetCurrentDir() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return {};
    return buf;
}

bool SetCurrentDir(std::string_view path) { return ::chdir(ToSlashes(path).c_str()) != 0; }

std::string ExecutablePath() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace velmora::platform
