// Movies in whole games on the real engine binary, headless: a full-window
// movie letterboxed at chosen frames, its end and its skip modes, MJA
// layers, and frame animations and MJA layers restored by a load. The
// movies and pictures are made here, into a copy of the game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "games/copied_game.h"
#include "layer/mja_test_util.h"
#include "support/pixel_math.h"
#include "support/sound_files.h"
#include "video/test_movie.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::ChannelDistance;

constexpr int kWidth = 64;
// Flat colours through YUV or JPEG and back.
constexpr int kTolerance = 12;

uint32_t At(CSurface& s, int x, int y) { return uint32_t(s.GetPixel(CPoint(x, y))) & 0xFFFFFF; }

class VideoGameTest : public ::testing::Test {
protected:
    // A copy of tests/games/name to add files to.
    void Game(const std::string& name) { m_copy.Copy(name); }
    fs::path File(const std::string& name) const { return m_copy.File(name); }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) { m_copy.WriteFile(name, bytes); }
    void WritePng(const std::string& name, uint32_t colour) { m_copy.WritePng(name, 4, 4, colour); }
    // Runs the game for frames frames; the last frame goes to shot. Each run
    // has a save folder of its own unless one is named.
    test::SEngineRun Run(int frames, CSurface& shot, const std::string& options = "",
                         const std::string& save = std::string()) {
        test::SEngineRun run = m_copy.Run(frames, shot, options, save);
        EXPECT_EQ(shot.GetWidth(), kWidth);
        return run;
    }
    // The movie's colour in the 64 x 32 band of a 2:1 movie, black bars
    // above and below.
    static void ExpectLetterboxed(CSurface& shot, uint32_t colour, const std::string& what) {
        for (const auto& [x, y] : {std::pair{0, 8}, std::pair{31, 20}, std::pair{63, 39}})
            EXPECT_LE(ChannelDistance(At(shot, x, y), colour), kTolerance)
                << what << " at " << x << "," << y << std::hex << ": " << At(shot, x, y);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 7}, std::pair{0, 40}, std::pair{63, 47}})
            EXPECT_EQ(At(shot, x, y), 0u) << what << " at " << x << "," << y;
    }

    test::CCopiedGame m_copy{"velmora_video_game_"};
};

TEST_F(VideoGameTest, FrameNShowsThePictureOfItsTimeThenTheGameGoesOn) {
    Game("video_play");
    const test::STestMovie movie;
    test::MakeTestMovie(File("movie.mkv").string(), movie);
    CSurface shot;
    // The movie starts in frame 0, so frame f shows its picture of f / 60 s.
    for (int frame : {30, 90, 150, 179}) {
        const test::SEngineRun run = Run(frame + 1, shot);
        ExpectLetterboxed(shot, test::ColourAt(movie, frame * 1000.0 / 60), "frame " + std::to_string(frame));
        EXPECT_FALSE(test::HasVarNamed(run.vars, "f.after")) << frame;
    }
    // Three seconds and the last picture's own time: the grey game again.
    const test::SEngineRun run = Run(200, shot);
    EXPECT_TRUE(test::HasVar(run.vars, "f.after", "1"));
    EXPECT_EQ(At(shot, 0, 0), 0x808080u);
    EXPECT_EQ(At(shot, 32, 24), 0x808080u);
}

TEST_F(VideoGameTest, TheSoundTrackPlaysWithTheMovieAndEndsWithIt) {
    Game("video_play");
    test::STestMovie movie;
    movie.sampleRate = 48000;
    test::MakeTestMovie(File("movie.mkv").string(), movie);
    CSurface shot;
    const fs::path wav = m_copy.Work() / "movie.wav";
    Run(260, shot, "-audiodump '" + wav.string() + "'");
    test::SDump dump;
    ASSERT_TRUE(test::ReadDump(wav, dump));
    ASSERT_EQ(dump.rate, 48000);
    ASSERT_GE(dump.Frames(), 48000u * 4);
    // The tone of 3000 through the three seconds of the movie, then silence
    // (windows of 44 whole periods).
    auto level = [&dump](double seconds) {
        return test::ToneLevel(dump.samples, 2, 0, size_t(seconds * 48000), 4800, 440, 48000);
    };
    for (double at : {0.2, 1.0, 1.9, 2.8}) EXPECT_NEAR(level(at), 3000, 150) << at << " s";
    for (double at : {3.3, 3.8}) EXPECT_LT(level(at), 30) << at << " s";
}

TEST_F(VideoGameTest, MoviesThatCannotPlayEndTheWaitAtOnce) {
    Game("video_play");
    CSurface shot;
    test::SEngineRun run = Run(4, shot, "-debugmode 1 -debuglevel 1");
    EXPECT_TRUE(test::HasVar(run.vars, "f.after", "1"));
    EXPECT_NE(run.out.find("movie \"movie.mkv\": not found in the game folder"), std::string::npos) << run.out;
    EXPECT_EQ(At(shot, 32, 24), 0x808080u);

    WriteFile("movie.mkv", std::vector<uint8_t>(3000, 0x47));
    run = Run(4, shot, "-debugmode 1 -debuglevel 1");
    EXPECT_TRUE(test::HasVar(run.vars, "f.after", "1"));
    EXPECT_NE(run.out.find("movie \"movie.mkv\": no movie format that can be read"), std::string::npos) << run.out;

    // A movie cut short plays what is there and ends early.
    test::MakeTestMovie(File("whole.mkv").string());
    std::ifstream in(File("whole.mkv"), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes.resize(bytes.size() / 2);
    WriteFile("movie.mkv", bytes);
    run = Run(30, shot);
    EXPECT_FALSE(test::HasVarNamed(run.vars, "f.after"));
    ExpectLetterboxed(shot, 0xFF0000, "a cut movie");
    run = Run(170, shot);
    EXPECT_TRUE(test::HasVar(run.vars, "f.after", "1"));
}

TEST_F(VideoGameTest, SkipModesDecideWhatEndsAMovie) {
    Game("video_skip");
    test::STestMovie movie;
    movie.colours = {0xFF0000};
    test::MakeTestMovie(File("movie.mkv").string(), movie);
    const std::string input = test::InputOption("video_skip.txt");
    CSurface shot;
    struct SStep {
        int frames;
        bool first, second, third;
    };
    // Decide at frame 10 leaves the first movie alone (it ends after its
    // second); decide at 70 ends the second; in the third decide at 80 does
    // nothing and Esc at 90 ends it.
    for (const SStep& step :
         {SStep{60, false, false, false}, SStep{69, true, false, false}, SStep{73, true, true, false},
          SStep{89, true, true, false}, SStep{93, true, true, true}}) {
        const test::SEngineRun run = Run(step.frames, shot, input);
        const std::string when = std::to_string(step.frames) + " frames";
        EXPECT_EQ(test::HasVar(run.vars, "f.first", "1"), step.first) << when;
        EXPECT_EQ(test::HasVar(run.vars, "f.second", "1"), step.second) << when;
        EXPECT_EQ(test::HasVar(run.vars, "f.third", "1"), step.third) << when;
        EXPECT_EQ(test::HasVar(run.vars, "s.clickskip", "1"), step.second) << when;
        if (step.second) {
            EXPECT_TRUE(test::HasVar(run.vars, "f.clickskip", "1")) << when;
        }
    }
}

TEST_F(VideoGameTest, FastForwardSkipsOnlyMoviesOfSkipModeOne) {
    Game("video_skip");
    test::STestMovie movie;
    movie.colours = {0xFF0000};
    test::MakeTestMovie(File("movie.mkv").string(), movie);
    CSurface shot;
    // Control held from the start: the first movie plays out, the second
    // is gone at once, the third plays out.
    test::SEngineRun run = Run(70, shot, test::InputOption("hold_ctrl.txt"));
    EXPECT_TRUE(test::HasVar(run.vars, "f.second", "1"));
    EXPECT_FALSE(test::HasVarNamed(run.vars, "f.third"));
    run = Run(140, shot, test::InputOption("hold_ctrl.txt"));
    EXPECT_TRUE(test::HasVar(run.vars, "f.third", "1"));
}

TEST_F(VideoGameTest, MjaLayersPlayAtTenPicturesASecond) {
    Game("video_layer");
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00};
    WriteFile("anim.mja", test::SolidMja(10, colours, {}, 16, 16));
    CSurface shot;
    struct SStep {
        int frames;
        // Pictures of m and of the looping n.
        int m, n;
        bool stopped;
    };
    // The clock starts at the first frame. Frame 24 (400 ms) shows picture
    // 4 in both and stops m; n starts over at frame 25.
    for (const SStep& step : {SStep{4, 0, 0, false}, SStep{10, 1, 1, false}, SStep{22, 3, 3, false},
                              SStep{25, 4, 4, false}, SStep{26, 4, 0, true}, SStep{32, 4, 1, true}}) {
        const test::SEngineRun run = Run(step.frames, shot);
        const std::string when = std::to_string(step.frames) + " frames";
        EXPECT_LE(ChannelDistance(At(shot, 8, 8), colours[size_t(step.m)]), kTolerance)
            << when << std::hex << ": " << At(shot, 8, 8);
        EXPECT_LE(ChannelDistance(At(shot, 40, 8), colours[size_t(step.n)]), kTolerance)
            << when << std::hex << ": " << At(shot, 40, 8);
        EXPECT_EQ(At(shot, 20, 30), 0u) << when;
        EXPECT_EQ(test::HasVar(run.vars, "f.stopped", "1"), step.stopped) << when;
    }
}

TEST_F(VideoGameTest, AnimationsAndMjaLayersStartAgainAfterALoad) {
    Game("video_save");
    WritePng("red.png", 0xFF0000);
    WritePng("green.png", 0x00FF00);
    WriteFile("anim.mja", test::SolidMja(10, {0x0000FF, 0xFFFFFF, 0xFFFF00}, {}, 8, 8));
    CSurface shot;
    // The first run saves 20 frames (a third of a second) in.
    Run(20, shot, "", "shared");
    ASSERT_TRUE(fs::exists(m_copy.Work() / "shared" / "moving.dat"));
    struct SStep {
        int frames;
        uint32_t left, right, movie;
    };
    // After the load frame f is (f + 1) / 60 s minus the first frame's
    // 16 ms into the animation: red at 0-99 ms, green (at left 20) at
    // 100-199, again from 200; the MJA shows a picture per 100 ms.
    for (const SStep& step :
         {SStep{4, 0xFF0000, 0, 0x0000FF}, SStep{10, 0, 0x00FF00, 0xFFFFFF}, SStep{16, 0xFF0000, 0, 0xFFFF00}}) {
        Run(step.frames, shot, "", "shared");
        const std::string when = std::to_string(step.frames) + " frames after the load";
        EXPECT_EQ(At(shot, 1, 1), step.left) << when;
        EXPECT_EQ(At(shot, 21, 1), step.right) << when;
        EXPECT_LE(ChannelDistance(At(shot, 43, 3), step.movie), kTolerance)
            << when << std::hex << " " << At(shot, 43, 3);
    }
}

}  // namespace
}  // namespace velmora
