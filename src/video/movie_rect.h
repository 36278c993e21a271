// Where a movie is shown: letterboxed inside the window's client area,
// independent of the stage's own layout.
#pragma once

#include "graphics/geometry.h"

namespace velmora {

// The largest rectangle of the movie's aspect (width / height) centred in a
// width x height client area.
CRect ComputeMovieRect(int width, int height, float aspect);

}  // namespace velmora
