/*
 * Creates unopened file objects and reads files into memory. The overload taking a name opens the
 * file through the factory, then leaves all checks and reading to the overload taking an open
 * file.
 */
#include "file/file_factory.h"

#include "file/pack_file.h"

namespace velmora {

std::shared_ptr<CFile> CVelmoraPackFileFactory::Create() { return std::make_shared<CVelmoraPackFile>(); }

std::shared_ptr<CFile> CFileFactory::Create() { return std::make_shared<CFile>(); }

bool ReadWholeFile(CFile& file, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    int64_t size = file.Size();
    int64_t at = file.Tell();
    // A plain file can stand past its end, so at > size is refused before the unsigned subtraction
    // could wrap. With size 100 and at 40, left is 60.
    if (size < 0 || at < 0 || at > size) return true;
    uint64_t left = static_cast<uint64_t>(size - at);
    if (left > limit) return true;
    out.resize(static_cast<size_t>(left));
    size_t got = 0;
    while (got < out.size()) {
        size_t n = file.Read(out.data() + got, out.size() - got);
        if (n == 0) break;
        got += n;
    }
    if (got != out.size()) {
        out.clear();
        return true;
    }
    return false;
}

bool ReadWholeFile(IFileFactory& factory, std::string_view name, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    auto file = factory.Create();
    if (!file || file->Open(name)) return true;
    return ReadWholeFile(*file, out, limit);
}

}  // namespace velmora
