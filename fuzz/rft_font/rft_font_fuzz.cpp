// Hostile .rft files: the entry table, the rft3 header and the glyph
// pictures read by CRenderedFont and composed into glyph cells.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file/file_factory.h"
#include "graphics/graphic_loader.h"
#include "graphics/jpg_loader.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"
#include "text/font_renderer.h"
#include "text/rendered_font.h"
#include "text/rendered_font_file.h"

namespace {

using namespace velmora;

// One file, "f_24.rft", holding the input.
class CInputFile : public CFile {
public:
    explicit CInputFile(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Open(std::string_view name) override {
        m_open = name == "f_24.rft";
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
    CGraphicLoaders loaders(files);
    loaders.AddLoader(std::make_shared<CPng>());
    loaders.AddLoader(std::make_shared<CJpg>());
    loaders.AddLoader(std::make_shared<CPsdLoader>());
    CSurfaceFactory surfaces;
    for (int encoding : {0, 2}) {
        // Each file name's rft3 charset is remembered; every input is new.
        CRenderedFontFile::ClearHeaderCache();
        CFontRenderer renderer({std::make_shared<CRenderedFont>(loaders, files)}, surfaces);
        renderer.SetEncoding(encoding);
        if (renderer.SetFont("f", 128, 24, false, false, true, true, false)) continue;
        renderer.SetShadow(true);
        renderer.SetOutline(true);
        for (int code : {0x20, 0x21, 0x41, 0x7E, 0xA1, 0x8140, 0x82A0, 0x3000, 0x3042, 0xFFFF})
            renderer.GetGlyph(code, 0xFFFFFF, 0x000000, 0x808080);
    }
    return 0;
}
