/*
 * Lays out the collected entries as one file: four magic bytes, a table with eight bytes per code,
 * then the data in table order. Write computes the whole table first, then streams it and the
 * entries to a temporary file that replaces the target only when complete.
 */
#include "rft_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "file/byte_order.h"
#include "file/create_file.h"
#include "text/rendered_font_file.h"

namespace velmora::font {

bool CRftWriter::Write(const std::string& path, std::string& error) const {
    const auto ranges = RftCodeRanges(m_digit, m_utf8);
    if (ranges.empty()) {
        error = "unknown format";
        return true;
    }
    // One pointer per code, null where nothing was set; a code's place here is its place in the
    // table.
    std::vector<const std::vector<uint8_t>*> order;
    for (const CRftCodeRange& range : ranges) {
        for (int code = range.first; code <= range.last; ++code) {
            auto it = m_entries.find(code);
            order.push_back(it == m_entries.end() ? nullptr : &it->second);
        }
    }
    std::vector<uint8_t> head(4 + 8 * order.size());
    head[0] = 'r';
    head[1] = 'f';
    head[2] = 't';
    head[3] = static_cast<uint8_t>(m_digit);
    uint64_t offset = head.size();
    // With three codes the head takes 4 + 24 = 28 bytes. Entries of 10, 0 and 5 bytes get the
    // offsets 28, 0 and 38.
    for (size_t i = 0; i < order.size(); ++i) {
        const uint64_t size = order[i] ? order[i]->size() : 0;
        // Offsets and sizes are 32-bit.
        if (offset + size > UINT32_MAX) {
            error = "the font does not fit in 4 GiB";
            return true;
        }
        Store32(head.data() + 4 + 8 * i, size ? static_cast<uint32_t>(offset) : 0);
        Store32(head.data() + 8 + 8 * i, static_cast<uint32_t>(size));
        offset += size;
    }

    const std::string temporary = path + ".part";
    std::FILE* file = nullptr;
    if (CreateFileForWriting(temporary, file)) {
        error = "cannot write " + temporary;
        return true;
    }
    bool failed = std::fwrite(head.data(), 1, head.size(), file) != head.size();
    for (const auto* bytes : order) {
        if (failed) break;
        if (bytes && !bytes->empty()) failed = std::fwrite(bytes->data(), 1, bytes->size(), file) != bytes->size();
    }
    // fclose stands first so that the file is closed even after a failed write; it can also report
    // an error of buffered data.
    failed = std::fclose(file) != 0 || failed;
    std::error_code ec;
    if (!failed) std::filesystem::rename(temporary, path, ec);
    if (failed || ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + path;
        return true;
    }
    return false;
}

}  // namespace velmora::font
