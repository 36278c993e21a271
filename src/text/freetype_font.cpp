/*
 * Draws text from outline font files, taking the face name as the file name. Create gets the bytes
 * through a cache shared by these fonts, opens them in a CFreeTypeFace and reads the line metrics.
 * GetGlyph converts a code from the current encoding to Unicode and lets that face render it.
 */
#include "text/freetype_font.h"

#include <map>

#include "base/encoding.h"
#include "base/log.h"
#include "platform/charset.h"

namespace velmora {

namespace {

// Font file bytes by file name, alive while some font uses them.
std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>, std::less<>>& SharedFontFiles() {
    static std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>, std::less<>> files;
    return files;
}

}  // namespace

std::shared_ptr<const std::vector<uint8_t>> CFreeTypeFont::ReadFontFile(const std::string& name) {
    auto& shared = SharedFontFiles();
    auto it = shared.find(name);
    if (it != shared.end()) {
        // The entry may have outlived its bytes; then the file is read again.
        if (auto bytes = it->second.lock()) return bytes;
    }
    auto file = m_files.Create();
    if (!file || file->Open(name)) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (ReadWholeFile(*file, *bytes, kMaxFontFileSize)) {
        Log(1, "font %s: cannot read the file (cut short, or larger than %zu MiB)",
            platform::ToUtf8(name, m_encoding).c_str(), kMaxFontFileSize >> 20);
        return nullptr;
    }
    // Expired entries go as new ones come, so the map stays small.
    std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
    shared[name] = bytes;
    return bytes;
}

bool CFreeTypeFont::Create(std::string_view face, int charset, int size, bool bold, bool italic, bool single) {
    // Single style is refused here, which leaves it to the sources after this one.
    if (single || face.empty() || size <= 0 || size > 255) return true;
    std::string fileName(face);
    auto bytes = ReadFontFile(fileName);
    // The full name is tried first: "@a.ttf" looks for that file and then for "a.ttf". The face
    // counts as vertical either way.
    const bool vertical = face.front() == '@';
    if (!bytes && vertical) {
        fileName.erase(0, 1);
        if (!fileName.empty()) bytes = ReadFontFile(fileName);
    }
    if (!bytes) return true;
    // Opened apart from m_face, so that a failure leaves the current font usable.
    auto opened = std::make_unique<CFreeTypeFace>();
    std::string error;
    if (opened->OpenMemory(std::move(bytes), 0, size, error)) {
        Log(1, "font %s: %s", platform::ToUtf8(fileName, m_encoding).c_str(), error.c_str());
        return true;
    }
    m_face = std::move(opened);
    m_name.assign(face);
    m_vertical = vertical;
    m_size = static_cast<uint8_t>(size);
    m_lines = m_face->LineMetrics();
    return false;
}

bool CFreeTypeFont::GetGlyph(int code, CGlyphBitmap& out) {
    if (!m_face || code <= 0) return true;
    const uint32_t codePoint = CodeToUnicode(code, m_encoding);
    if (codePoint == 0) return true;
    // Half-width characters of a vertical face are not turned, so they lie on their side once the
    // line is rotated.
    const bool upright = m_vertical && IsFullWidthCode(code, m_encoding);
    // The bitmap lives in m_buffer, so the next call replaces it.
    return m_face->Render(codePoint, upright, false, out, m_buffer);
}

bool CFreeTypeFont::HasGlyph(int code) const {
    const uint32_t codePoint = CodeToUnicode(code, m_encoding);
    return m_face && codePoint != 0 && m_face->HasChar(codePoint);
}

}  // namespace velmora
