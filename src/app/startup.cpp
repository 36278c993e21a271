/*
 * Turns the command line, the executable's location and system.ini into the directories, archive
 * and settings a run starts with. The order of calls matters. Path options are made absolute while
 * the current directory is still the user's, and the game directory then decides where the archive
 * is sought. ResolveSaveDirectory reads values that ReadSystemIni puts into the configuration
 * store, so it has to run after it.
 */
#include "app/startup.h"

#include <filesystem>

#include "file/file_name.h"
#include "file/ini.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "platform/known_folder.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The last path component without its extension: "/opt/t/title.exe" gives "title". Without a
// slash, rfind returns npos and adding 1 wraps to 0, which keeps the whole text. A dot in first
// place starts no extension, so ".pfs" stays whole.
std::string Stem(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// With an error_code the test does not throw for a path that cannot be examined; it just counts as
// no file.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Resolves "." and ".." by text alone, so the path need not exist. From /home/u, "../games/x/"
// becomes "/home/games/x"; the trailing slash goes because callers append "/" and a name. A path
// that cannot be made absolute is kept as given.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    std::string out = (ec ? fs::path(path) : p.lexically_normal()).string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

// An option with an empty value stays empty, because later checks such as the one for savedir read
// that as not given. Paths that are already absolute keep their meaning.
void MakePathOptionsAbsolute(CommandLineTable& args) {
    for (const char* key : {"game", "savedir", "screenshot", "dumpvars", "input", "audiodump"}) {
        auto it = args.find(key);
        if (it != args.end() && !it->second.empty()) it->second = Absolute(it->second);
    }
}

std::string ChooseGameDirectory(const CommandLineTable& args, const std::string& executablePath) {
    auto game = args.find("game");
    if (game != args.end() && !game->second.empty()) return Absolute(game->second);
    std::string dir = CFileName(executablePath, '/').GetDirectory();
    if (!dir.empty()) {
        // One marker is enough. For /opt/t/title the names tried are system.ini, root.pfs,
        // title.pfs and main.iet, all directly in /opt/t.
        const std::string markers[] = {"system.ini", "root.pfs", Stem(executablePath) + ".pfs", "main.iet"};
        for (const std::string& marker : markers)
            if (IsFile(dir + "/" + marker)) return dir;
    }
    return Absolute(platform::GetCurrentDir());
}

std::string ChooseGameArchive(const std::string& gameDirectory, const std::string& executablePath) {
    std::string named = gameDirectory + "/" + Stem(executablePath) + ".pfs";
    if (IsFile(named)) return named;
    std::string root = gameDirectory + "/root.pfs";
    if (IsFile(root)) return root;
    // Returned without a look inside it, so the result alone does not prove that there is an
    // archive.
    return executablePath;
}

void ReadSystemIni() {
    CDynamicVariables& config = CDynamicVariables::Instance();
    CIni ini;
    // Load returns true on failure. The readers below then use their fallbacks, so each key is
    // stored whether or not the file exists.
    bool missing = ini.Load("system.ini");
    const char* section = "WINDOWS";
    struct SInt {
        const char* key;
        const char* store;
        int fallback;
    };
    struct SString {
        const char* key;
        const char* store;
        const char* fallback;
    };
    // Read in the order of the configuration table; each key falls back to
    // its default when absent or empty.
    auto readInt = [&](const SInt& k) {
        config.SetInt(k.store, missing ? k.fallback : ini.GetInt(section, k.key, k.fallback));
    };
    auto readBool = [&](const SInt& k) {
        config.SetBool(k.store, missing ? k.fallback != 0 : ini.GetBool(section, k.key, k.fallback != 0));
    };
    auto readString = [&](const SString& k) {
        // An empty value counts as absent: "BOOT=" still stores main.iet. A string with a fallback
        // of its own can therefore not be set to empty from the file.
        std::string value = missing ? std::string() : ini.GetString(section, k.key);
        config.SetString(k.store, value.empty() ? std::string(k.fallback) : value);
    };
    readInt({"WIDTH", "ini.Width", 800});
    readInt({"HEIGHT", "ini.Height", 600});
    readBool({"SIDECUT", "ini.SideCut", 0});
    readString({"SIDE_PICTURE", "ini.SidePicture", ""});
    readInt({"SURFACE_CACHE_SIZE", "ini.SurfaceCacheSize", 0});
    readString({"BOOT", "ini.Boot", "main.iet"});
    readString({"CHARSET", "ini.Charset", "Shift_JIS"});
    readInt({"DEBUG_MODE", "ini.DebugMode", 0});
    readInt({"DEBUG_LEVEL", "ini.DebugLevel", 0});
    readInt({"DEBUG_SERVER", "ini.DebugServer", 0});
    // The debug server runs Lua for whoever reaches it: another address than
    // this machine's own only when the game says so.
    readString({"DEBUG_SERVER_ADDRESS", "ini.DebugServerAddress", "127.0.0.1"});
    // The name the debugger link meets under (tests run several at once).
    readString({"DEBUG_LINK_NAME", "ini.DebugLinkName", "Velmora_Debug"});
    readBool({"SCREEN_SAVER", "ini.ScreenSaver", 0});
    readString({"SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle", ""});
    readString({"SAVEPATH", "ini.SavePath", ""});
    // The default is negative because 0 is itself a folder number; ResolveSaveDirectory takes any
    // negative value to mean the game directory.
    readInt({"SAVEPATH_CSIDL", "ini.SavePathCSIDL", -1});
    readBool({"FRAMELESS", "ini.Frameless", 0});
    readBool({"RESIZABLE", "ini.Resizable", 0});
    readBool({"FIXED_ASPECT_RATIO", "ini.FixedAspectRatio", 0});
    readBool({"FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender", 0});
    // How long one call into Lua may run, in ms (0: no limit).
    readInt({"LUA_TIME_LIMIT", "ini.LuaTimeLimit", 10000});
    // Largest HTTP response body kept in memory, in MiB.
    readInt({"HTTP_BODY_LIMIT", "ini.HttpBodyLimit", 64});
    // Certificates (PEM) trusted for https:// besides the system's.
    readString({"HTTP_CA_FILE", "ini.HttpCaFile", ""});
}

std::string ResolveSaveDirectory(const CommandLineTable& args, const std::string& gameDirectory) {
    CDynamicVariables& config = CDynamicVariables::Instance();
    std::string path;
    auto savedir = args.find("savedir");
    if (savedir != args.end() && !savedir->second.empty()) {
        path = Absolute(savedir->second);
    } else {
        const std::string relative = platform::ToSlashes(config.GetString("ini.SavePath"));
        // Without SAVEPATH the game directory itself is used, even when SAVEPATH_CSIDL names a
        // known folder.
        if (relative.empty()) return gameDirectory;
        int csidl = config.GetInt("ini.SavePathCSIDL");
        std::string base = csidl < 0 ? gameDirectory : platform::KnownFolderPath(csidl);
        // With /g as the base, a SAVEPATH of "save/data/" ends up as "/g/save/data".
        path = base + "/" + relative;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
    }
    platform::MakeDirectories(path, false);
    return path;
}

}  // namespace velmora
