// Checks a game's scripts without running them: parse errors, jumps to
// places that do not exist, unknown tags, unclosed if and loop, pictures,
// sounds, movies and font files the game data does not hold, and text pages
// that overflow their message layer.
#pragma once

#include <string>
#include <vector>

#include "findings.h"

namespace velmora::check {

// Checks the game in a folder, or in an archive (with the folder holding it
// as the game folder). Changes the current directory to the game folder.
// False with a message in error when the game cannot be opened.
[[nodiscard]] bool CheckGame(const std::string& path, std::vector<SFinding>& findings, std::string& error);

}  // namespace velmora::check
