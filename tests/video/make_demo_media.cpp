// Makes the sample game's moving pictures: the opening movie (opening.mkv),
// the pictures of its MJA layer (spark_NN.png, made into sparkle.mja with
// velmora-mja) and those of its frame animation (lamp_N.png). Not a test:
//   make_demo_media DIR
//   velmora-mja create DIR/sparkle.mja DIR/spark_*.png --fps 12 --alpha --quality 80
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/png_loader.h"
#include "video/movie_writer.h"

namespace {

using velmora::CSurface;

// Computes the sample pictures from formulas and writes them below the given folder. WriteMovie
// fills one pixel buffer again and again for a CMovieWriter that is opened before and finished
// after the loop, while WriteSparks and WriteLamps draw each picture on a 32-bit surface and hand
// it to SavePng. These functions return true on failure, so main can chain them with || and stop
// at the first that fails.
constexpr double kPi = 3.14159265358979;

// The limits come before the cast because converting a double outside the target's range is
// undefined; fractions are cut off, so 254.9 gives 254.
uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Packs 0xAARRGGBB. The channels are widened to uint32_t before shifting so that a high alpha does
// not run into the sign bit of an int.
uint32_t Rgb(double r, double g, double b, double a = 255) {
    return uint32_t(Clamp(a)) << 24 | uint32_t(Clamp(r)) << 16 | uint32_t(Clamp(g)) << 8 | Clamp(b);
}

bool SavePng(const std::string& path, CSurface& surface) {
    std::vector<uint8_t> bytes;
    if (velmora::CPng::Save(surface, bytes, -1)) return true;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return true;
    const bool failed = std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size();
    // fclose stands first so that the file is closed even after a failed write; it can itself fail
    // when buffered bytes are flushed.
    return std::fclose(file) != 0 || failed;
}

// Night blue, a band of dawn that rises, and a light that crosses it.
bool WriteMovie(const std::string& path) {
    constexpr int kW = 320, kH = 180, kRate = 24, kSeconds = 3;
    velmora::CMovieWriter writer;
    velmora::CMovieWriter::SOptions options;
    options.width = kW;
    options.height = kH;
    options.framesPerSecond = kRate;
    options.quantiser = 5;
    std::string error;
    if (writer.Open(path, options, error)) {
        std::fprintf(stderr, "make_demo_media: %s\n", error.c_str());
        return true;
    }
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    for (int i = 0; i < kRate * kSeconds; ++i) {
        const double t = double(i) / (kRate * kSeconds);
        // Rows count downwards, so the fall from 144 towards 81 makes the horizon rise.
        const double horizon = kH * (0.8 - 0.35 * t);
        // Starts 40 pixels left of the picture and heads for 40 pixels right of it, passing the
        // middle, 160, at t = 0.5.
        const double lightX = -40 + (kW + 80) * t, lightY = horizon - 20;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double dawn = std::exp(-std::pow((y - horizon) / 30.0, 2));
                const double d = std::hypot(x - lightX, y - lightY);
                const double light = std::exp(-d * d / 400.0);
                pixels[size_t(y) * kW + size_t(x)] =
                    Rgb(20 + 200 * dawn * t + 235 * light, 30 + 120 * dawn * t + 220 * light,
                        80 + 60 * (1 - dawn) + 150 * light);
            }
        // Leaves the reason in error, which the check below looks at first, so Finish is not
        // called after a failed picture.
        if (writer.AddPicture(pixels, error)) break;
    }
    if (!error.empty() || writer.Finish(error)) {
        std::fprintf(stderr, "make_demo_media: %s\n", error.c_str());
        return true;
    }
    return false;
}

// A four-pointed star turning, soft at its edges (alpha).
bool WriteSparks(const std::string& dir) {
    constexpr int kSize = 64, kCount = 12;
    for (int i = 0; i < kCount; ++i) {
        CSurface surface;
        if (surface.Init(kSize, kSize, velmora::PIXEL_BITS_32, 0)) return true;
        // A quarter turn in 12 steps of 7.5 degrees. A four-pointed star looks the same after 90
        // degrees, so the last picture leads back into the first.
        const double turn = kPi / 2 * i / kCount;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double dx = x - kSize / 2.0 + 0.5, dy = y - kSize / 2.0 + 0.5;
                const double r = std::hypot(dx, dy), a = std::atan2(dy, dx) + turn;
                // The cosine peaks at four angles a quarter turn apart, where the star reaches 30
                // pixels; half way between them it reaches 8. The eighth power makes the points
                // narrow.
                const double reach = 8 + 22 * std::pow(std::fabs(std::cos(2 * a)), 8);
                // Opaque from 4 pixels inside the edge, fading to nothing at the edge.
                const double alpha = 255 * std::clamp((reach - r) / 4.0, 0.0, 1.0);
                reinterpret_cast<uint32_t*>(surface.GetLine(y))[x] = Rgb(255, 230 - r * 2, 120 + r * 3, alpha);
            }
        char name[32];
        std::snprintf(name, sizeof name, "/spark_%02d.png", i);
        if (SavePng(dir + name, surface)) return true;
    }
    return false;
}

// A round lamp in three colours.
bool WriteLamps(const std::string& dir) {
    const uint32_t colours[3][3] = {{230, 60, 50}, {240, 190, 40}, {60, 200, 90}};
    for (int i = 0; i < 3; ++i) {
        CSurface surface;
        if (surface.Init(48, 48, velmora::PIXEL_BITS_32, 0)) return true;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const double r = std::hypot(x - 23.5, y - 23.5);
                const double shade = 1.0 - r / 40;
                reinterpret_cast<uint32_t*>(surface.GetLine(y))[x] =
                    Rgb(colours[i][0] * shade + 20, colours[i][1] * shade + 20, colours[i][2] * shade + 20,
                        255 * std::clamp(22 - r, 0.0, 1.0));
            }
        if (SavePng(dir + "/lamp_" + std::to_string(i) + ".png", surface)) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_media DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (WriteMovie(dir + "/opening.mkv") || WriteSparks(dir) || WriteLamps(dir)) return 1;
    return 0;
}
