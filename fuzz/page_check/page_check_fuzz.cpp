// Scripts on any bytes through the game lint's page check: whatever sizes,
// fonts, stacks and text a script gives are laid out (with a font the game
// holds) without a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

#include "base/encoding.h"
#include "engine/register_tags.h"
#include "page_check.h"
#include "platform/file_system.h"
#include "script/velmora_parser.h"

namespace {

std::filesystem::path& GameFolder() {
    static std::filesystem::path folder;
    return folder;
}

const std::set<std::string, std::less<>>& EngineTags() {
    static const std::set<std::string, std::less<>> tags = [] {
        std::set<std::string, std::less<>> names;
        for (std::string_view name : velmora::TagNames()) names.emplace(name);
        return names;
    }();
    return tags;
}

}  // namespace

// The game folder: made the current folder, holding the installed IPA
// Gothic as gothic.ttf so that pages are laid out for real.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    fs::path& folder = GameFolder();
    folder = fs::temp_directory_path() / ("velmora_page_check_fuzz_" + std::to_string(getpid()));
    std::error_code error;
    fs::create_directories(folder, error);
    fs::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", folder / "gothic.ttf",
                  fs::copy_options::overwrite_existing, error);
    velmora::platform::SetCurrentDir(folder.string());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(GameFolder(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::CParsedScript parsed = velmora::ParseScript(text, velmora::ENCODING_UTF8);
    velmora::check::CPageCheck check(velmora::ENCODING_UTF8, EngineTags(),
                                     [](const std::string&, int, bool, const std::string&) {});
    check.Survey(parsed);
    check.Check("main.iet", parsed, true);
    return 0;
}
