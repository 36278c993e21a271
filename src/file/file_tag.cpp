/*
 * Carries out the "command" of a script block: copy, delete or clear_cache; another value does
 * nothing. Copy streams a game file, which may be an archive entry, to a file on disk. Its
 * failures reach only the log, with the script name and line, as the caller gets no result.
 */
#include "file/file_tag.h"

#include <string>
#include <vector>

#include "base/log.h"
#include "file/pack_file.h"
#include "platform/file_system.h"

namespace velmora {

namespace {

constexpr size_t kCopyPiece = 0x100000;

void Copy(const CScriptBlock& block, std::string_view script) {
    const int script_length = static_cast<int>(script.size());
    CVelmoraPackFile src;
    if (src.Open(block.Get("src"))) {
        Log(1, "%.*s(%d): ファイルが見つかりません。", script_length, script.data(), block.line);
        return;
    }
    // The copy goes to a temporary file renamed into place, so a failure
    // midway leaves any earlier dst intact.
    platform::CAtomicFileWriter dst;
    // The source is opened first, so a missing src never touches dst.
    if (block.Get("dst").empty() || dst.Open(block.Get("dst"))) {
        Log(1, "%.*s(%d): 書き込み先ファイルが作成できません。", script_length, script.data(), block.line);
        return;
    }
    // A source of 2.5 MiB passes in pieces of 1, 1 and 0.5 MiB. An empty one still gets a one-byte
    // buffer, skips the loop and goes straight to Commit().
    std::vector<uint8_t> piece(static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(kCopyPiece), std::max<int64_t>(src.Size(), 1))));
    int64_t left = src.Size();
    while (left > 0) {
        size_t n = src.Read(piece.data(), static_cast<size_t>(std::min<int64_t>(left, piece.size())));
        if (n == 0 || dst.Write(piece.data(), n)) {
            dst.Abandon();
            Log(1, "%.*s(%d): 書き込み先ファイルが作成できません。", script_length, script.data(), block.line);
            return;
        }
        left -= static_cast<int64_t>(n);
    }
    if (dst.Commit())
        Log(1, "%.*s(%d): 書き込み先ファイルが作成できません。", script_length, script.data(), block.line);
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
        // A name that does not resolve is passed on as written.
        platform::RemoveFile(path ? *path : target);
    } else if (command == "clear_cache") {
        CPackFile::ClearCache();
    }
}

}  // namespace velmora
