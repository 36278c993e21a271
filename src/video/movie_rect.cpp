/*
 * Fits a movie's shape into a client area by filling one dimension and centring the other.
 */
#include "video/movie_rect.h"

namespace velmora {

CRect ComputeMovieRect(int width, int height, float aspect) {
    // Written as a negation so that a NaN aspect also lands here.
    if (width <= 0 || height <= 0 || !(aspect > 0)) return CRect::FromSize(0, 0, width, height);
    // An 800 x 600 area at aspect 2 gives 800 x 400 at y 100.
    if (aspect >= float(width) / float(height)) {
        const int h = int(float(width) / aspect);
        return CRect::FromSize(0, (height - h) / 2, width, h);
    }
    const int w = int(float(height) * aspect);
    return CRect::FromSize((width - w) / 2, 0, w, height);
}

}  // namespace velmora
