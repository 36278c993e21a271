// The video tag: the full-window form hands the movie and its skip mode to
// the engine; the layer form plays an MJA in a node of the tree.
#include "video/video_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layer/mja.h"
#include "layer/mja_test_util.h"
#include "stage/motion_fixture.h"
#include "stage/stage_test_support.h"
#include "support/pixel_math.h"
#include "support/temp_current_dir.h"
#include "support/virtual_clock.h"

namespace velmora {
namespace {

using test::Tag;

// Play notes the file name and returns false, so the movie counts as started. Update does nothing,
// so a movie never ends by itself here; only Close clears the open flag.
struct CFakeMovie : IMoviePlayer {
    std::vector<std::string> played;
    bool open = false;
    bool Play(const std::string& file) override {
        played.push_back(file);
        open = true;
        return false;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    void Reposition() override {}
    void Update() override {}
    void Render() override {}
};

// Notes the skip mode and returns at once, so the tag comes back while its movie is still open.
struct CFakeVideoHost : IVideoHost {
    std::vector<int> waits;
    void WaitForMovie(int skipMode) override { waits.push_back(skipMode); }
};

class VideoTagsTest : public ::testing::Test {
protected:
    // The variables are set before the stage is made, with the same 40 by 20 as the headless
    // window. The stage and then the video tags register into one table, where a later handler
    // would replace an earlier one of the same name.
    void SetUp() override {
        CDynamicVariables::Destroy();
        CDynamicVariables::Instance().SetMap("ApplicationArguments", {{"fsr", ""}});
        CDynamicVariables::Instance().SetInt("ini.Width", 40);
        CDynamicVariables::Instance().SetInt("ini.Height", 20);
        SStageOptions options;
        options.window = &m_window;
        options.moviePlayer = [this](CStage&) {
            auto movie = std::make_unique<CFakeMovie>();
            // Ownership goes to the caller of the factory. The raw pointer stays behind so that a
            // test can read what was played, and is good only while that owner lives.
            m_movie = movie.get();
            return movie;
        };
        m_stage = std::make_unique<CStage>(std::move(options));
        auto registrar = [this](const std::string& name, TagHandler handler) { m_table[name] = std::move(handler); };
        m_stage->Attach(m_host, registrar);
        m_tags = std::make_unique<CVideoTags>(*m_stage, m_host, m_videoHost);
        m_tags->Register(registrar);
        // A black background under the movie layers (no record).
        Run("lyc", {{"id", "0bg"}, {"width", "40"}, {"height", "20"}, {"color", "000000"}}, true);
    }
    void TearDown() override {
        // The video tags were built on the stage, so they go before it.
        m_tags.reset();
        m_stage.reset();
        CDynamicVariables::Destroy();
    }
    void Run(const std::string& name, std::map<std::string, std::string> params, bool replay = false) {
        CScriptBlock block = Tag(name, std::move(params));
        // Checked before the call, because operator[] would add an empty handler for an unknown
        // name. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_table.count(name)) << name;
        m_table[name](block, replay);
    }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, flushed and closed at the end of the statement, so a tag run
        // next reads the whole file.
        std::ofstream(m_dir.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // ms is a point on the clock, not a step: one test passes 0, 120, 210 and then 900. The clock
    // moves first, so the render works with the new time.
    uint32_t At(uint32_t ms, int x, int y) {
        m_clock.At(ms);
        m_stage->Render();
        return test::ScreenPixel(*m_stage, x, y);
    }

    test::CTempCurrentDir m_dir{"velmora_video_tags_"};
    test::CVirtualClock m_clock;
    test::CLogCapture m_log;
    test::CFakeHost m_host;
    CFakeVideoHost m_videoHost;
    // The stage is given the address of this window, so the window is declared before it and
    // outlives it.
    CHeadlessWindow m_window{40, 20};
    std::unique_ptr<CStage> m_stage;
    std::unique_ptr<CVideoTags> m_tags;
    std::map<std::string, TagHandler> m_table;
    CFakeMovie* m_movie = nullptr;
};

TEST_F(VideoTagsTest, FullWindowMoviesWaitWithTheirSkipMode) {
    Run("video", {{"file", "op.mkv"}});
    Run("video", {{"file", "ed.mkv"}, {"skip", "0"}});
    Run("video", {{"file", "x.mkv"}, {"skip", "2"}});
    // A tag without skip gives 1, hence 1, 0, 2. All three names reach one fake, which shows that
    // the player was made once and used again.
    EXPECT_EQ(m_videoHost.waits, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(m_movie->played, (std::vector<std::string>{"op.mkv", "ed.mkv", "x.mkv"}));
    EXPECT_TRUE(m_tags->IsMovieOpen());
    m_tags->CloseMovie();
    EXPECT_FALSE(m_tags->IsMovieOpen());
    EXPECT_TRUE(m_host.records.empty()) << "full-window movies are not part of a saved game";
}

TEST_F(VideoTagsTest, MjaLayersPlayInTheTreeAndAreRecorded) {
    WriteFile("anim.mja", test::SolidMja(10, {0xFF0000, 0x00FF00, 0x0000FF}, {}, 6, 4));
    Run("video", {{"id", "m"}, {"file", "anim"}});
    auto node = m_stage->GetRootLayer()->FindChild("m");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetKind(), LAYER_SET_LAYER);
    // The anchor is the middle of the 6 by 4 picture: 6 / 2 = 3 across and 4 / 2 = 2 down.
    EXPECT_EQ(node->GetBackContent()->GetAnchorX(), 3);
    EXPECT_EQ(node->GetBackContent()->GetAnchorY(), 2);
    ASSERT_EQ(m_host.records["m"].size(), 1u);
    EXPECT_EQ(m_host.records["m"][0].name, "video");
    EXPECT_FALSE(m_tags->IsLayerDone("m"));
    EXPECT_TRUE(m_videoHost.waits.empty()) << "the layer form does not wait";

    Run("flip", {});
    // A distance of up to 6 is allowed, so a picture need not decode to the exact colour.
    EXPECT_LE(test::ChannelDistance(At(0, 2, 2), 0xFF0000), 6);
    EXPECT_LE(test::ChannelDistance(At(120, 2, 2), 0x00FF00), 6);
    EXPECT_LE(test::ChannelDistance(At(210, 2, 2), 0x0000FF), 6);
    EXPECT_TRUE(m_tags->IsLayerDone("m")) << "stopped on its last picture";
    EXPECT_LE(test::ChannelDistance(At(900, 2, 2), 0x0000FF), 6);
    // An id with no layer counts as done.
    EXPECT_TRUE(m_tags->IsLayerDone("gone"));

    // With loop it plays on; another video on the id replaces the layer.
    Run("video", {{"id", "m"}, {"file", "anim.mja"}, {"loop", "1"}});
    Run("flip", {});
    EXPECT_LE(test::ChannelDistance(At(1000, 2, 2), 0xFF0000), 6);
    EXPECT_LE(test::ChannelDistance(At(1220, 2, 2), 0x0000FF), 6);
    EXPECT_LE(test::ChannelDistance(At(1240, 2, 2), 0xFF0000), 6);
    EXPECT_FALSE(m_tags->IsLayerDone("m"));
    // Still one record: the second video took the place of the first one's.
    EXPECT_EQ(m_host.records["m"].size(), 1u);

    // A replay makes the layer but no record.
    Run("lydel", {{"id", "m"}});
    Run("video", {{"id", "m"}, {"file", "anim"}}, true);
    EXPECT_TRUE(m_stage->GetRootLayer()->FindChild("m"));
    // Empty means that lydel removed the whole entry of the id, not just the tags in it.
    EXPECT_TRUE(m_host.records.empty());
    // The front line is read only when the check fails, and then there is one.
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines.front();
}

TEST_F(VideoTagsTest, MissingAndUnsupportedFilesAreLogged) {
    WriteFile("bad.mja", {'M', 'J', 'B', 0, 10, 0, 0, 0});
    Run("lyc", {{"id", "m"}, {"width", "2"}, {"height", "2"}, {"color", "ffffff"}});
    Run("video", {{"id", "m"}, {"file", "nothing"}});
    EXPECT_TRUE(m_log.Has(1, "test.iet(1): [video file=\"nothing\"] 指定されたファイルは見つかりません。"));
    Run("video", {{"id", "m"}, {"file", "bad"}});
    // A bad file gives two lines: one with the reason, one naming the tag and its place in the
    // script.
    EXPECT_TRUE(m_log.Has(1, "MJA bad.mja: no MJA signature"));
    EXPECT_TRUE(m_log.Has(1, "test.iet(1): [video file=\"bad\"] 指定されたファイルは非対応形式です。"));
    // The layer that stood there stays, and so does its record.
    EXPECT_EQ(m_stage->GetRootLayer()->FindChild("m")->GetKind(), LAYER_SET_LAYER);
    ASSERT_EQ(m_host.records["m"].size(), 1u);
    EXPECT_EQ(m_host.records["m"][0].name, "lyc");
}

}  // namespace
}  // namespace velmora
