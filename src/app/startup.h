// Start-up decisions before the window opens: the game directory, the game
// archive, system.ini into the configuration store, and the save directory.
#pragma once

#include <string>

#include "app/command_line.h"
#include "graphics/surface.h"

namespace velmora {

// The options that name files or folders (-game, -savedir, -screenshot,
// -dumpvars, -input) made absolute against the current directory, so that
// they keep meaning what the user typed after the game folder becomes the
// current directory.
void MakePathOptionsAbsolute(CommandLineTable& args);

// -game DIR; else the executable's directory when it holds game data;
// else the current directory. Absolute, without trailing "/".
std::string ChooseGameDirectory(const CommandLineTable& args, const std::string& executablePath);

// A file named like the executable with ".pfs", else "root.pfs" in the game
// directory, else the executable itself (an appended archive).
std::string ChooseGameArchive(const std::string& gameDirectory, const std::string& executablePath);

// Stores the defaults and then the WINDOWS section of system.ini (read
// through the game files) as ini.* values.
void ReadSystemIni();

// Whether a frame of that size can be made at all.
inline bool IsDrawableGameSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide;
}

// "SaveDataPath": -savedir, else SAVEPATH below the game directory or a
// known folder; the directory is created (failures are ignored: saving
// fails later).
std::string ResolveSaveDirectory(const CommandLineTable& args, const std::string& gameDirectory);

}  // namespace velmora
