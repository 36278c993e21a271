// Hostile outline font files of the game data: opened by CFreeTypeFont,
// drawn plainly and in vertical form, composed into glyph cells.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file/file_factory.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"

namespace {

using namespace velmora;

// One file, "f.ttf", holding the input.
class CInputFile : public CFile {
public:
    explicit CInputFile(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Open(std::string_view name) override {
        m_open = name == "f.ttf";
        m_position = 0;
        return !m_open;
    }
    size_t Read(void* buffer, size_t length) override {
        if (!m_open || m_position >= m_bytes.size()) return 0;
        const size_t n = std::min(length, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }
    int Seek(int64_t offset, int origin) override {
        const int64_t size = int64_t(m_bytes.size());
        const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m_position) : size;
        if (!m_open || offset > size || offset < -size || base + offset < 0 || base + offset > size) return -1;
        m_position = size_t(base + offset);
        return 0;
    }
    int64_t Tell() override { return m_open ? int64_t(m_position) : -1; }
    int64_t Size() override { return m_open ? int64_t(m_bytes.size()) : -1; }

private:
    const std::vector<uint8_t>& m_bytes;
    bool m_open = false;
    size_t m_position = 0;
};

class CInputFiles : public IFileFactory {
public:
    std::vector<uint8_t> bytes;
    std::shared_ptr<CFile> Create() override { return std::make_shared<CInputFile>(bytes); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CInputFiles files;
    files.bytes.assign(data, data + size);
    CSurfaceFactory surfaces;
    for (const char* face : {"f.ttf", "@f.ttf"}) {
        CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, surfaces);
        renderer.SetEncoding(2);
        if (renderer.SetFont(face, 128, 24, false, false, true, false, false)) continue;
        renderer.SetOutline(true);
        for (int code : {0x20, 0x41, 0x67, 0x3001, 0x3042, 0x30FC, 0x6F22, 0xFFFD})
            renderer.GetGlyph(code, 0xFFFFFF, 0x000000, 0x404040);
    }
    return 0;
}
