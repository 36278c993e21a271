#include "script/file_tag.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "file/copy_bytes.h"
#include "file/pack_file.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"

namespace velmora {

namespace {

// Where a file the engine writes or deletes lives: the save directory plus
// the name; empty when the name or a link in the way would lead out of it.
std::string SaveDirectoryPath(const std::string& name) {
    if (!platform::IsConfinedName(name)) return {};
    const std::string directory = CDynamicVariables::Instance().GetString("SaveDataPath");
    const std::string path = directory.empty() ? name : directory + "/" + name;
    return platform::StaysInside(path, directory) ? path : std::string();
}

void Copy(const CScriptBlock& block, std::string_view script) {
    const auto report = [&](const char* message) {
        Log(1, "%.*s(%d): %s", static_cast<int>(script.size()), script.data(), block.line, message);
    };
    constexpr const char* kCannotCreate = "書き込み先ファイルが作成できません。";
    // The source comes from the game data or, failing that, the save
    // directory.
    const std::string name(block.Get("src"));
    CVelmoraPackFile src;
    const std::string saved = SaveDirectoryPath(name);
    if (!platform::IsConfinedName(name) || (src.Open(name) && (saved.empty() || src.Open(saved)))) {
        report("ファイルが見つかりません。");
        return;
    }
    // The copy goes to a temporary file renamed into place, so a failure
    // midway leaves any earlier dst intact.
    const std::string target(SaveDirectoryPath(std::string(block.Get("dst"))));
    platform::CAtomicFileWriter dst;
    if (target.empty() || dst.Open(target)) {
        report(kCannotCreate);
        return;
    }
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(src.Size(), 0));
    if (CopyFileBytes(src, size, [&](const uint8_t* data, size_t n) { return dst.Write(data, n); }) || dst.Commit())
        report(kCannotCreate);
}

}  // namespace

void FileTag(const CScriptBlock& block, std::string_view scriptName) {
    const std::string command(block.Get("command"));
    if (command == "copy") {
        Copy(block, scriptName);
    } else if (command == "delete") {
        // Only files of the save directory; errors are ignored: a missing
        // file is already deleted.
        const std::string target(SaveDirectoryPath(std::string(block.Get("target"))));
        if (target.empty()) return;
        auto path = platform::ResolveDataPath(target);
        platform::RemoveFile(path ? *path : target);
    } else if (command == "clear_cache") {
        CPackFile::ClearCache();
    }
}

}  // namespace velmora
