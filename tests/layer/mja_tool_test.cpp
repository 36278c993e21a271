// velmora-mja: movies made from PNG and JPEG pictures play back through the
// engine's reader, and info describes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "graphics/png_loader.h"
#include "layer/mja.h"
#include "layer/mja_test_util.h"
#include "support/pixel_math.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"

namespace velmora {
namespace {

using test::ChannelDistance;

class MjaToolTest : public ::testing::Test {
protected:
    // Runs velmora-mja with args; the exit status, stdout in out.
    int Tool(const std::string& args, std::string* out = nullptr) {
        // Standard error goes to a file in the test folder, so the pipe carries standard output
        // alone. popen hands the line to a shell, which is why Path() quotes its result.
        const std::string command = std::string(VELMORA_BINARY_DIR) + "/tools/mja/velmora-mja " + args + " 2>'" +
                                    (m_dir.Path() / "tool.err").string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        std::string text;
        // The pipe is read to its end even when the caller wants no output, so the tool is not cut
        // off by an early pclose.
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        const int status = pclose(pipe);
        if (out) *out = text;
        // pclose gives a wait status, not an exit code. A tool killed by a signal gives -1, which
        // no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Path(const std::string& name) const { return "'" + (m_dir.Path() / name).string() + "'"; }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the tool starts.
        std::ofstream(m_dir.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A w x h PNG of one 0xAARRGGBB colour (32 bits when it is not opaque).
    void WritePng(const std::string& name, int w, int h, uint32_t colour) {
        CSurface surface;
        // An opaque colour gets a 24-bit surface, so a test can mix pictures with and without
        // alpha. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_FALSE(surface.Init(w, h, (colour >> 24) == 0xFF ? PIXEL_BITS_24 : PIXEL_BITS_32, 0));
        surface.Fill(colour);
        std::vector<uint8_t> bytes;
        ASSERT_FALSE(CPng::Save(surface, bytes, -1));
        WriteFile(name, bytes);
    }
    // Opens the movie of that name in the test folder; true on failure.
    bool Play(const std::string& name) {
        auto file = std::make_shared<CFile>();
        if (file->Open((m_dir.Path() / name).string())) return true;
        return m_movie.Open(m_target, file, false);
    }
    // The point lies inside both picture sizes played here, 6 x 4 and 5 x 5. The unsigned cast
    // lets a shift by 24 yield alpha as 0 to 255.
    uint32_t Shown() { return uint32_t(m_target->GetPixel(CPoint(2, 2))); }

    test::CTempDir m_dir{"velmora_mja_tool_"};
    test::CVirtualClock m_clock;
    std::shared_ptr<CSurface> m_target = std::make_shared<CSurface>();
    CMja m_movie;
};

TEST_F(MjaToolTest, PicturesWithAlphaPlayInOrder) {
    WritePng("a.png", 6, 4, 0x80FF0000);
    WritePng("b.png", 6, 4, 0xFF00FF00);
    // A JPEG picture goes in as it is.
    WriteFile("c.jpg", test::SolidJpeg(6, 4, 0x0000FF));
    std::string out;
    ASSERT_EQ(Tool("create " + Path("m.mja") + " " + Path("a.png") + " " + Path("b.png") + " " + Path("c.jpg") +
                   " --fps 10 --alpha"),
              0);
    ASSERT_EQ(Tool("info " + Path("m.mja"), &out), 0);
    EXPECT_NE(out.find("pictures: 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("frames per second: 10\n"), std::string::npos) << out;
    EXPECT_NE(out.find("duration: 0.300 s\n"), std::string::npos) << out;
    EXPECT_NE(out.find("alpha: yes\n"), std::string::npos) << out;
    EXPECT_NE(out.find("size: 6 x 4\n"), std::string::npos) << out;

    ASSERT_FALSE(Play("m.mja"));
    EXPECT_EQ(m_target->GetPixelBits(), PIXEL_BITS_32);
    struct SExpected {
        uint32_t ms;
        uint32_t colour;
        int alpha;
    };
    m_movie.Update();
    // At 10 frames per second a picture lasts 100 ms, so each row falls on the start of one. JPEG
    // is lossy, hence the tolerances: an alpha of 0x80 (128) passes as 125 to 131. The last two
    // pictures bring no alpha of their own and must show as 0xFF.
    for (const SExpected& e :
         {SExpected{0, 0xFF0000, 0x80}, SExpected{100, 0x00FF00, 0xFF}, SExpected{200, 0x0000FF, 0xFF}}) {
        m_clock.At(e.ms);
        m_movie.Update();
        EXPECT_LE(ChannelDistance(Shown(), e.colour), 6) << e.ms << std::hex << " " << Shown();
        EXPECT_NEAR(int(Shown() >> 24), e.alpha, 3) << e.ms;
    }
}

TEST_F(MjaToolTest, WithoutAlphaTheFileHasColourPicturesOnly) {
    WritePng("a.png", 5, 5, 0xFF336699);
    ASSERT_EQ(Tool("create " + Path("m.mja") + " " + Path("a.png") + " " + Path("a.png") + " --fps 24"), 0);
    std::ifstream in(m_dir.Path() / "m.mja", std::ios::binary);
    // The rate follows the flags with its low byte first, so 24 stands in byte 4. The zeroed
    // buffer makes a short read fail the signature check.
    char header[8] = {};
    in.read(header, 8);
    EXPECT_EQ(std::string(header, 3), "MJA");
    EXPECT_EQ(header[3], 0);
    EXPECT_EQ(header[4], 24);
    ASSERT_FALSE(Play("m.mja"));
    EXPECT_EQ(m_movie.GetPictureCount(), 2u);
    EXPECT_EQ(m_target->GetPixelBits(), PIXEL_BITS_24);
    EXPECT_LE(ChannelDistance(Shown(), 0x336699), 6);
}

TEST_F(MjaToolTest, MistakesAreRefusedWithAReason) {
    WritePng("small.png", 4, 4, 0xFFFFFFFF);
    WritePng("large.png", 8, 4, 0xFFFFFFFF);
    WriteFile("junk.mja", {'M', 'J', 'A', 0, 0, 0, 0, 0});
    struct SCase {
        std::string args;
        int status;
    };
    // Status 2 answers a wrong command line: no rate, a rate of 0, no pictures, an unknown
    // command. Status 1 answers files that can't be used: unequal sizes, a missing file, a header
    // without pictures.
    for (const SCase& c :
         {SCase{"create " + Path("m.mja") + " " + Path("small.png"), 2},
          SCase{"create " + Path("m.mja") + " " + Path("small.png") + " --fps 0", 2},
          SCase{"create " + Path("m.mja") + " --fps 10", 2},
          SCase{"create " + Path("m.mja") + " " + Path("small.png") + " " + Path("large.png") + " --fps 10", 1},
          SCase{"create " + Path("m.mja") + " " + Path("none.png") + " --fps 10", 1},
          SCase{"info " + Path("junk.mja"), 1}, SCase{"info " + Path("none.mja"), 1}, SCase{"frobnicate", 2}}) {
        EXPECT_EQ(Tool(c.args), c.status) << c.args;
    }
    // Each create case names m.mja, so one check after the loop covers them all, including the
    // size mismatch, where the first picture was good.
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "m.mja")) << "nothing is left of a failed run";
}

}  // namespace
}  // namespace velmora
