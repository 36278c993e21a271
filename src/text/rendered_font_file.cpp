/*
 * Finds the image of one character in an .rft file and presents it as a file of its own. OpenEntry
 * opens the container or keeps it open, checks the magic, turns the code into a table index and
 * reads that entry's offset and size; Read, Seek, Tell and Size then work relative to the entry.
 * The container stays open between entries, so going through many glyphs of one font opens it
 * once. The bool results are true on failure.
 */
#include "text/rendered_font_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "file/byte_order.h"
#include "file/ini.h"

namespace velmora {

namespace {

// The order and bounds of the ranges are the table layout: a changed bound moves every later
// entry. This one lacks 0x8140, so 0x8141 has index 94 + 63 = 157 here and 158 in kRft1.
constexpr CRftCodeRange kRft0[] = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
constexpr CRftCodeRange kRft1[] = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
constexpr CRftCodeRange kRft3Sjis[] = {{0, 0},           {0x21, 0x7E},     {0xA1, 0xDF},
                                       {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// The gap from 0xD800 to 0xDFFF is the UTF-16 surrogates, which are no characters by themselves.
constexpr CRftCodeRange kRft3Utf8[] = {{0, 0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};

// The CHARSET answer of each "rft3" file by the name it was asked under.
std::map<std::string, bool, std::less<>>& HeaderCache() {
    // Shared by all objects and not emptied by Close, so a file replaced under the same name needs
    // ClearHeaderCache.
    static std::map<std::string, bool, std::less<>> cache;
    return cache;
}

bool IsUtf8Name(std::string charset) {
    std::ranges::transform(charset, charset.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    return charset == "UTF-8" || charset == "UTF8";
}

}  // namespace

std::span<const CRftCodeRange> RftCodeRanges(char digit, bool utf8) {
    switch (digit) {
    case '0': return kRft0;
    case '1':
    case '2': return kRft1;
    case '3': return utf8 ? std::span<const CRftCodeRange>(kRft3Utf8) : std::span<const CRftCodeRange>(kRft3Sjis);
    default: return {};
    }
}

CRenderedFontFile::~CRenderedFontFile() { CRenderedFontFile::Close(); }

void CRenderedFontFile::ClearHeaderCache() { HeaderCache().clear(); }

bool CRenderedFontFile::OpenFile(std::string_view name) {
    // m_requested holds the name as asked for, without an added ".rft", so the same request
    // matches again.
    if (m_file && m_file->IsOpen() && m_requested == name) return false;
    Close();
    m_file = m_files.Create();
    if (!m_file) return true;
    // Open returns true on failure: the second name is tried only after the first failed, and the
    // block runs only if both did.
    if (m_file->Open(name) && m_file->Open(std::string(name) + ".rft")) {
        m_file.reset();
        return true;
    }
    const int64_t size = m_file->Size();
    if (size < 0) {
        m_file.reset();
        return true;
    }
    m_fileSize = static_cast<uint64_t>(size);
    m_requested.assign(name);
    return false;
}

bool CRenderedFontFile::ReadAt(uint64_t at, void* buffer, size_t size) {
    // Written as a subtraction because at + size could wrap around; the first test keeps the
    // subtraction from going below zero.
    if (at > m_fileSize || size > m_fileSize - at) return true;
    if (m_file->Seek(static_cast<int64_t>(at), 0) != 0) return true;
    return m_file->Read(buffer, size) != size;
}

bool CRenderedFontFile::ReadCharset(bool& utf8) {
    auto& cache = HeaderCache();
    if (auto it = cache.find(m_requested); it != cache.end()) {
        utf8 = it->second;
        return false;
    }
    uint8_t pair[8];
    // Entry 0 directly follows the four magic bytes.
    if (ReadAt(4, pair, sizeof pair)) return true;
    const uint32_t offset = Load32(pair);
    const uint32_t size = Load32(pair + 4);
    // Checked before the buffer is allocated, as the size comes from the file.
    if (size == 0 || size > kRftHeaderLimit) return true;
    std::vector<uint8_t> text(size);
    if (ReadAt(offset, text.data(), text.size())) return true;
    CIni ini;
    ini.Parse(std::span<const uint8_t>(text));
    utf8 = IsUtf8Name(ini.GetString("FONT", "CHARSET"));
    cache[m_requested] = utf8;
    return false;
}

bool CRenderedFontFile::OpenEntry(std::string_view name, int code) {
    // Cleared first, so that after a failure Read gives nothing instead of the previous glyph.
    m_entryOpen = false;
    m_version = -1;
    if (OpenFile(name)) return true;
    char magic[4];
    if (ReadAt(0, magic, sizeof magic) || std::memcmp(magic, "rft", 3) != 0) return true;
    bool utf8 = false;
    // The charset must be known first, since it decides which ranges an "rft3" file has.
    if (magic[3] == '3' && ReadCharset(utf8)) return true;
    const auto ranges = RftCodeRanges(magic[3], utf8);
    if (ranges.empty()) return true;

    uint64_t index = 0;
    bool found = false;
    // Full ranges before the code add their count. In "rft1", 0xA1 skips the 94 codes of the first
    // range and gets index 94, so its pair is at 4 + 8 * 94 = 756.
    for (const CRftCodeRange& range : ranges) {
        if (code >= range.first && code <= range.last) {
            index += static_cast<uint64_t>(code - range.first);
            found = true;
            break;
        }
        index += static_cast<uint64_t>(range.Count());
    }
    if (!found) return true;
    uint8_t pair[8];
    if (ReadAt(4 + 8 * index, pair, sizeof pair)) return true;
    const uint64_t offset = Load32(pair);
    const uint64_t size = Load32(pair + 4);
    if (size == 0 || offset > m_fileSize || size > m_fileSize - offset) return true;
    if (m_file->Seek(static_cast<int64_t>(offset), 0) != 0) return true;

    m_offset = offset;
    m_size = size;
    m_position = 0;
    m_entryOpen = true;
    m_version = magic[3] == '0' ? 0 : magic[3] == '3' ? 3 : 1;
    // "rft2" shares version 1 and differs by this flag. For "rft3" it stays false; CRenderedFont
    // reads the colour mode from the ini header.
    m_color = magic[3] == '2';
    m_utf8 = utf8;
    m_name.assign(name);
    return false;
}

size_t CRenderedFontFile::Read(void* buffer, size_t length) {
    if (!m_entryOpen || length == 0 || m_position >= m_size) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length, m_size - m_position));
    // Needed on each read, because Seek below moves only m_position. At position 90 of a 100-byte
    // entry, a request for 20 bytes gives 10.
    if (m_file->Seek(static_cast<int64_t>(m_offset + m_position), 0) != 0) return 0;
    const size_t got = m_file->Read(buffer, n);
    m_position += got;
    return got;
}

int CRenderedFontFile::Seek(int64_t offset, int origin) {
    if (!m_entryOpen) return -1;
    // Any origin other than 0 or 1 counts from the end of the entry.
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(m_position)
                                       : static_cast<int64_t>(m_size);
    if ((offset > 0 && base > INT64_MAX - offset)) return -1;
    const int64_t at = base + offset;
    // The end itself is allowed, where Read returns 0. A refused seek leaves the position alone.
    if (at < 0 || static_cast<uint64_t>(at) > m_size) return -1;
    m_position = static_cast<uint64_t>(at);
    return 0;
}

int64_t CRenderedFontFile::Tell() { return m_entryOpen ? static_cast<int64_t>(m_position) : -1; }

int64_t CRenderedFontFile::Size() { return m_entryOpen ? static_cast<int64_t>(m_size) : -1; }

int CRenderedFontFile::Close() {
    const bool wasOpen = m_file != nullptr;
    m_file.reset();
    m_requested.clear();
    m_name.clear();
    m_entryOpen = false;
    m_version = -1;
    return wasOpen ? 0 : -1;
}

}  // namespace velmora
