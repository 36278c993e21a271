// One OpenGL renderer for the whole test program, drawing into a hidden
// window. It is never destroyed: closing the last OpenGL window unloads the
// driver, whose own start-up allocations then show up as leaks without a
// module name to suppress them by.
#pragma once

#include <memory>

#include "graphics/gl/gl_renderer.h"

namespace velmora::test {

inline constexpr int kGlScreenWidth = 96;
inline constexpr int kGlScreenHeight = 64;

// Null when no OpenGL 3.3 core context can be made here; reason says why.
// copyTarget gives a second renderer that reads the target through copies,
// as on drivers without texture barriers.
std::shared_ptr<CGlRenderer> SharedGlRenderer(std::string* reason = nullptr, bool copyTarget = false);

}  // namespace velmora::test
