// Letterboxing a movie inside the client area.
#include "video/movie_rect.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MovieRect, LetterboxedAndCentred) {
    struct SCase {
        int width, height;
        float aspect;
        int left, top, w, h;
    };
    const SCase cases[] = {
        {800, 600, 16.0f / 9.0f, 0, 75, 800, 450},   // wide movie: bars above and below
        {1280, 720, 4.0f / 3.0f, 160, 0, 960, 720},  // narrow movie: bars left and right
        {800, 600, 4.0f / 3.0f, 0, 0, 800, 600},     // same shape: the whole area
        {64, 48, 2.0f, 0, 8, 64, 32},                // the tests' movie
        {101, 50, 2.0f, 0, 0, 100, 50},              // one column over: the left bar rounds down to 0
        {640, 480, 0.0f, 0, 0, 640, 480},            // shape unknown: the whole area
    };
    for (const SCase& c : cases) {
        const CRect r = ComputeMovieRect(c.width, c.height, c.aspect);
        EXPECT_EQ(r.GetLeft(), c.left) << c.width << "x" << c.height << " aspect " << c.aspect;
        EXPECT_EQ(r.GetTop(), c.top) << c.width << "x" << c.height << " aspect " << c.aspect;
        EXPECT_EQ(r.GetWidth(), c.w) << c.width << "x" << c.height << " aspect " << c.aspect;
        EXPECT_EQ(r.GetHeight(), c.h) << c.width << "x" << c.height << " aspect " << c.aspect;
    }
}

}  // namespace
}  // namespace velmora
