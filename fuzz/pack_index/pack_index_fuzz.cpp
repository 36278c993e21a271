// The pack archive index (and an executable's appended archive) on any
// bytes: the walk over the entry table with its sizes and offsets.
#include <cstdint>
#include <memory>

#include "common/input_files.h"
#include "file/pack_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::CInputFiles files("input.pfs", data, size);
    std::shared_ptr<velmora::CFile> file = files.Create();
    if (file->Open("input.pfs")) return 0;
    velmora::CPackFile::EntryMap entries;
    velmora::CPackIndexInfo info;
    std::string error;
    (void)velmora::ReadPackIndex(*file, "input.pfs", entries, &info, &error);
    return 0;
}
