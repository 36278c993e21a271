// Pre-rendered font files (.rft): the magic "rft0" ... "rft3", then a table
// of (offset, size) pairs, little-endian, one per character code of the
// format's code ranges; each entry is an image of one glyph. In "rft3"
// entry 0 is an ini text describing the font (section FONT).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "file/file.h"
#include "file/file_factory.h"

namespace velmora {

// Every 16-bit code from first to last has an entry, in order.
struct CRftCodeRange {
    int first;
    int last;
    int Count() const { return last - first + 1; }
};

// The code ranges of a format: magic digit '0' ... '3'; for '3' utf8 tells
// the header's CHARSET. Empty for an unknown digit.
std::span<const CRftCodeRange> RftCodeRanges(char digit, bool utf8);

// Size limit of the ini header entry of "rft3".
inline constexpr uint32_t kRftHeaderLimit = 64 * 1024;

// A view on one entry of a .rft file; reads and seeks stay inside it.
class CRenderedFontFile : public CFile {
public:
    explicit CRenderedFontFile(IFileFactory& files) : m_files(files) {}
    ~CRenderedFontFile() override;

    // A .rft file opens only entry by entry.
    bool Open(std::string_view name) override { return true; }
    // Opens name (else name + ".rft") and selects the entry of code. An
    // entry of size 0 is a missing glyph. True on failure.
    [[nodiscard]] bool OpenEntry(std::string_view name, int code);

    size_t Read(void* buffer, size_t length) override;
    int Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    int Close() override;

    // 0 ("rft0"), 1 ("rft1", "rft2") or 3 ("rft3"); -1 before an entry opened.
    int GetVersion() const { return m_version; }
    bool IsColor() const { return m_color; }
    // Whether an "rft3" file's codes are UTF-16 units rather than CP932.
    bool IsUtf8() const { return m_utf8; }

    // Forgets the remembered CHARSET answers of "rft3" headers.
    static void ClearHeaderCache();

private:
    bool OpenFile(std::string_view name);
    bool ReadAt(uint64_t at, void* buffer, size_t size);
    bool ReadCharset(bool& utf8);

    IFileFactory& m_files;
    std::shared_ptr<CFile> m_file;
    std::string m_requested;
    uint64_t m_fileSize = 0;
    uint64_t m_offset = 0;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    bool m_entryOpen = false;
    int m_version = -1;
    bool m_color = false;
    bool m_utf8 = false;
};

}  // namespace velmora
