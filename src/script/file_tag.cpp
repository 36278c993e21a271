#include "script/file_tag.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "file/copy_bytes.h"
#include "file/pack_file.h"
#include "platform/file_system.h"

namespace velmora {

namespace {

void Copy(const CScriptBlock& block, std::string_view script) {
    const auto report = [&](const char* message) {
        Log(1, "%.*s(%d): %s", static_cast<int>(script.size()), script.data(), block.line, message);
    };
    constexpr const char* kCannotCreate = "書き込み先ファイルが作成できません。";
    CVelmoraPackFile src;
    if (src.Open(block.Get("src"))) {
        report("ファイルが見つかりません。");
        return;
    }
    // The copy goes to a temporary file renamed into place, so a failure
    // midway leaves any earlier dst intact.
    platform::CAtomicFileWriter dst;
    if (block.Get("dst").empty() || dst.Open(block.Get("dst"))) {
        report(kCannotCreate);
        return;
    }
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(src.Size(), 0));
    if (CopyFileBytes(src, size, [&](const uint8_t* data, size_t n) { return dst.Write(data, n); }) || dst.Commit())
        report(kCannotCreate);
}

}  // namespace

void FileTag(const CScriptBlock& block, std::string_view scriptName) {
    const std::string& command = block.Get("command");
    if (command == "copy") {
        Copy(block, scriptName);
    } else if (command == "delete") {
        const std::string& target = block.Get("target");
        if (target.empty()) return;
        // Errors are ignored: a missing file is already deleted.
        auto path = platform::ResolveDataPath(target);
        platform::RemoveFile(path ? *path : target);
    } else if (command == "clear_cache") {
        CPackFile::ClearCache();
    }
}

}  // namespace velmora
