// The full-window player on a stage: the picture of each moment letterboxed
// over the window in both renderers, the end of a movie, skipping it, and
// files that cannot play.
#include "video/ds_video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "graphics/gl/gl_test_support.h"
#include "platform/dynamic_variables.h"
#include "stage/stage.h"
#include "support/log_capture.h"
#include "support/pixel_math.h"
#include "support/temp_current_dir.h"
#include "support/virtual_clock.h"
#include "test_movie.h"

namespace velmora {
namespace {

using test::ChannelDistance;

constexpr int kWidth = 64, kHeight = 48;
constexpr int kColourTolerance = 12;

uint32_t Pixel(CStage& stage, int x, int y) {
    CSurface shot;
    stage.GetRenderer()->Capture(shot);
    return uint32_t(shot.GetPixel(CPoint(x, y))) & 0xFFFFFF;
}

class DsVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        CDynamicVariables::Destroy();
        CDynamicVariables::Instance().SetInt("ini.Width", kWidth);
        CDynamicVariables::Instance().SetInt("ini.Height", kHeight);
        // The movie of the tests: 2:1, red, green and blue for a second each.
        test::MakeTestMovie((m_dir.Path() / "movie.mkv").string());
    }
    void TearDown() override {
        m_stage.reset();
        CDynamicVariables::Destroy();
    }
    // A stage of the chosen renderer with the player made as the engine
    // makes it; false when that renderer is not available here.
    bool MakeStage(bool software) {
        if (software) CDynamicVariables::Instance().SetMap("ApplicationArguments", {{"fsr", ""}});
        SStageOptions options;
        options.window = &m_window;
        options.gl.hiddenWindow = true;
        options.gl.allowSoftwareRasterizer = true;
        options.moviePlayer = [](CStage& stage) { return CDsVideo::Create(stage, nullptr); };
        m_stage = std::make_unique<CStage>(std::move(options));
        return m_stage->IsSoftware() == software;
    }
    CDsVideo& Player() { return *static_cast<CDsVideo*>(m_stage->GetMoviePlayer()); }
    // One frame at ms: the frame update, then the picture.
    void Frame(uint32_t ms) {
        m_clock.At(ms);
        m_stage->Update(ms);
        m_stage->Render();
    }
    // The picture at ms is the movie's colour inside the 64 x 32 band and
    // black above and below it.
    void ExpectMovieAt(uint32_t ms, uint32_t colour) {
        Frame(ms);
        ASSERT_TRUE(Player().IsOpen()) << ms;
        for (const auto& [x, y] : {std::pair{0, 8}, std::pair{32, 24}, std::pair{63, 39}})
            EXPECT_LE(ChannelDistance(Pixel(*m_stage, x, y), colour), kColourTolerance)
                << ms << " ms at " << x << "," << y << std::hex << ": " << Pixel(*m_stage, x, y);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{40, 7}, std::pair{20, 40}, std::pair{63, 47}})
            EXPECT_EQ(Pixel(*m_stage, x, y), 0u) << ms << " ms at " << x << "," << y;
    }

    // The game folder: movies are found relative to the current folder.
    test::CTempCurrentDir m_dir{"velmora_ds_video_"};
    test::CVirtualClock m_clock;
    test::CLogCapture m_log;
    CHeadlessWindow m_window{kWidth, kHeight};
    std::unique_ptr<CStage> m_stage;
};

TEST_F(DsVideoTest, EachMomentShowsItsPictureUntilTheMovieEnds) {
    ASSERT_TRUE(MakeStage(true));
    EXPECT_FALSE(Player().Play("movie.mkv"));
    EXPECT_TRUE(Player().IsOpen());
    EXPECT_EQ(Player().GetPictureRect().GetTop(), 8);
    ExpectMovieAt(0, 0xFF0000);
    EXPECT_EQ(Player().GetPictureTime(), 0);
    ExpectMovieAt(990, 0xFF0000);
    ExpectMovieAt(1010, 0x00FF00);
    EXPECT_NEAR(Player().GetPictureTime(), 1000, 1);
    ExpectMovieAt(2500, 0x0000FF);
    // The last picture (at 2967 ms) stays its 33 ms.
    ExpectMovieAt(2990, 0x0000FF);
    Frame(3010);
    EXPECT_FALSE(Player().IsOpen());
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines.front();
}

TEST_F(DsVideoTest, OpenGlShowsTheSamePictures) {
    std::string reason;
    if (!test::SharedGlRenderer(&reason)) GTEST_SKIP() << "no OpenGL 3.3 core context: " << reason;
    if (!MakeStage(false)) GTEST_SKIP() << "the OpenGL renderer did not start";
    EXPECT_FALSE(Player().Play("movie.mkv"));
    ExpectMovieAt(500, 0xFF0000);
    ExpectMovieAt(1500, 0x00FF00);
    ExpectMovieAt(2500, 0x0000FF);
}

TEST_F(DsVideoTest, ANewMovieOrCloseEndsTheOldOne) {
    ASSERT_TRUE(MakeStage(true));
    EXPECT_FALSE(Player().Play("movie.mkv"));
    Frame(1500);
    EXPECT_FALSE(Player().Play("movie.mkv"));
    // The new movie starts from its first picture.
    ExpectMovieAt(1600, 0xFF0000);
    Player().Close();
    EXPECT_FALSE(Player().IsOpen());
    Frame(1700);
}

TEST_F(DsVideoTest, FilesThatCannotPlayEndAtOnceWithALogLine) {
    ASSERT_TRUE(MakeStage(true));
    std::ofstream(m_dir.Path() / "bad.mkv") << "no movie at all";
    std::filesystem::create_directory(m_dir.Path() / "folder.mkv");
    struct SCase {
        const char* file;
        const char* line;
    };
    for (const SCase& c : {SCase{"none.mkv", "1 movie \"none.mkv\": not found in the game folder"},
                           SCase{"folder.mkv", "1 movie \"folder.mkv\": not found in the game folder"},
                           SCase{"../movie.mkv", "1 movie \"../movie.mkv\": not found in the game folder"},
                           SCase{"bad.mkv", "1 movie \"bad.mkv\": no movie format that can be read ("}}) {
        m_log.lines.clear();
        EXPECT_TRUE(Player().Play(c.file)) << c.file;
        EXPECT_FALSE(Player().IsOpen()) << c.file;
        ASSERT_EQ(m_log.lines.size(), 1u) << c.file;
        EXPECT_EQ(m_log.lines[0].find(c.line), 0u) << m_log.lines[0];
    }
    // Names as games made on Windows write them.
    EXPECT_FALSE(Player().Play(".\\MOVIE.MKV"));
}

TEST_F(DsVideoTest, TheWorkerThreadDecodesAheadAndStopsOnClose) {
    ASSERT_TRUE(MakeStage(true));
    CDsVideo::SOptions options;
    options.queueLength = 3;
    CDsVideo player(m_stage->GetRenderer(), m_stage->GetLayerFactory(), m_stage->GetSurfaceFactory(), options);
    EXPECT_FALSE(player.Play("movie.mkv"));
    // The clock starts with the first picture the worker delivers.
    uint32_t ms = m_clock.Now();
    for (int i = 0; i < 2000 && player.GetPictureTime() < 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        player.Update();
    }
    ASSERT_EQ(player.GetPictureTime(), 0);
    // Time moves on; the pictures due come as they are decoded.
    for (int i = 0; i < 4000 && player.GetPictureTime() < 1500; ++i) {
        ms += 5;
        m_clock.At(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        player.Update();
    }
    EXPECT_GE(player.GetPictureTime(), 1500);
    EXPECT_TRUE(player.IsOpen());
    player.Render();
    EXPECT_LE(ChannelDistance(Pixel(*m_stage, 32, 24), 0x00FF00), kColourTolerance);
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    // A worker that cannot open its file ends the movie from Update.
    std::ofstream(m_dir.Path() / "bad.mkv") << "no movie at all";
    EXPECT_FALSE(player.Play("bad.mkv"));
    for (int i = 0; i < 2000 && player.IsOpen(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        player.Update();
    }
    EXPECT_FALSE(player.IsOpen());
}

}  // namespace
}  // namespace velmora
