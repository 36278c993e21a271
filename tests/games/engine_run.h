// Runs the engine binary headless on a game folder of tests/games and reads
// back what the run left: its exit status, the variable dump and its output.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace velmora::test {

struct SEngineRun {
    int status = -1;
    std::string vars;
    std::string out;
    std::string err;
    std::filesystem::path saveDir;
};

// A folder of tests/games, or any folder given by its absolute path.
inline std::string GameFolder(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return std::string(VELMORA_SOURCE_DIR) + "/tests/games/" + name;
}

// The option that plays an input file of tests/games.
inline std::string InputOption(const std::string& file) { return "-input '" + GameFolder(file) + "'"; }

// The dump, stdout and stderr go to work/name.json, .out and .err. folder
// is the game's folder wherever it is.
inline SEngineRun RunEngineIn(const std::filesystem::path& folder, const std::string& options,
                              const std::filesystem::path& saveDir, const std::filesystem::path& work,
                              const std::string& name) {
    const std::filesystem::path vars = work / (name + ".json");
    const std::filesystem::path out = work / (name + ".out");
    const std::filesystem::path err = work / (name + ".err");
    // A run that never ends is a failure, not a stuck test.
    const std::string command = std::string("timeout 120 '") + VELMORA_BINARY_DIR + "/src/app/velmora' -game '" +
                                folder.string() + "' -headless -savedir '" + saveDir.string() + "' -dumpvars '" +
                                vars.string() + "' " + options + " >'" + out.string() + "' 2>'" + err.string() + "'";
    SEngineRun run;
    run.saveDir = saveDir;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.vars = ReadText(vars);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

// The same for a folder of tests/games.
inline SEngineRun RunEngine(const std::string& game, const std::string& options, const std::filesystem::path& saveDir,
                            const std::filesystem::path& work, const std::string& name) {
    return RunEngineIn(GameFolder(game), options, saveDir, work, name);
}

inline bool HasVar(const std::string& vars, const std::string& name, const std::string& value) {
    return vars.find("\"" + name + "\": \"" + value + "\"") != std::string::npos;
}

inline bool HasVarNamed(const std::string& vars, const std::string& name) {
    return vars.find("\"" + name + "\": ") != std::string::npos;
}

}  // namespace velmora::test
