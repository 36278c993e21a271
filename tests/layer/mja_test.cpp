// MJA movies: the reader's checks of hostile files, the clock with and
// without loop, alpha pictures, and pictures that fail to decode.
#include "layer/mja.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/test_memory_file.h"
#include "layer/mja_test_util.h"
#include "support/case_name.h"
#include "support/log_capture.h"
#include "support/pixel_math.h"
#include "support/virtual_clock.h"

namespace velmora {
namespace {

using test::AppendPicture;
using test::AppendWord;
using test::ChannelDistance;
using test::MjaHeader;
using test::SolidJpeg;
using test::SolidMja;

// The index is the picture number in the movies built from the whole array. The colours lie much
// further apart than the JPEG tolerance, so a wrong picture cannot pass for the expected one.
constexpr uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808000};
// Solid pictures come back from JPEG within this.
constexpr int kJpegTolerance = 6;

class MjaTest : public ::testing::Test {
protected:
    // Opens bytes as the file "movie.mja"; true on failure.
    bool Open(std::vector<uint8_t> bytes, bool loop = false) {
        m_files.files["movie.mja"] = std::move(bytes);
        auto file = m_files.Create();
        // Opening the file also returns true on failure, hence EXPECT_FALSE. A fresh file object
        // is made for each call and handed to the movie.
        EXPECT_FALSE(file->Open("movie.mja"));
        return m_movie.Open(m_target, file, loop);
    }
    uint32_t Shown(int x = 3, int y = 3) { return uint32_t(m_target->GetPixel(CPoint(x, y))); }
    // The colour of the target is that of picture i.
    void ExpectPicture(size_t i, const char* when) {
        EXPECT_LE(ChannelDistance(Shown(), kColours[i]), kJpegTolerance)
            << when << ": " << std::hex << Shown() << " for picture " << i;
    }

    // Members are destroyed in reverse order, so the movie goes first, while the clock, the log
    // and its target still exist.
    test::CVirtualClock m_clock;
    test::CLogCapture m_log;
    test::CMemoryFileFactory m_files;
    std::shared_ptr<CSurface> m_target = std::make_shared<CSurface>();
    CMja m_movie;
};

// At 10 pictures a second each lasts 100 ms, so 99 ms still shows picture 0 and 100 ms shows 1. An
// update may skip ahead: the picture follows from the time passed, not from the number of updates.
// Reaching the last one at 400 ms ends playing at once, and it stays on the target.
TEST_F(MjaTest, TenPicturesASecondWithoutLoopStopOnTheLast) {
    ASSERT_FALSE(Open(SolidMja(10, {std::begin(kColours), std::end(kColours)})));
    EXPECT_EQ(m_movie.GetPictureCount(), 5u);
    EXPECT_EQ(m_target->GetWidth(), 8);
    EXPECT_EQ(m_target->GetPixelBits(), PIXEL_BITS_24);
    ExpectPicture(0, "after Open");
    EXPECT_TRUE(m_movie.IsPlaying());

    // The first update starts the clock; picture 0 is already shown.
    EXPECT_FALSE(m_movie.Update());
    struct SStep {
        uint32_t ms;
        size_t picture;
        bool playing;
    };
    for (const SStep& step : {SStep{50, 0, true}, SStep{99, 0, true}, SStep{100, 1, true}, SStep{250, 2, true},
                              SStep{399, 3, true}, SStep{400, 4, false}, SStep{1000, 4, false}}) {
        m_clock.At(step.ms);
        m_movie.Update();
        ExpectPicture(step.picture, (std::to_string(step.ms) + " ms").c_str());
        EXPECT_EQ(m_movie.IsPlaying(), step.playing) << step.ms;
        EXPECT_EQ(m_movie.IsBusy(), step.playing) << step.ms;
    }
}

// The update that shows picture 4 also sets the start of the next pass, so a pass takes 400 ms
// here and not 500. At 550 ms the second pass is 150 ms old and shows picture 1; at 800 ms it is
// 400 ms old and shows 4 again.
TEST_F(MjaTest, WithLoopTheLastPictureShowsForOneUpdate) {
    ASSERT_FALSE(Open(SolidMja(10, {std::begin(kColours), std::end(kColours)}), true));
    m_movie.Update();
    struct SStep {
        uint32_t ms;
        size_t picture;
    };
    // Each update 50 ms after the last: 0-3 for 100 ms each, 4 once (its
    // update starts the next pass), then 0 again.
    for (const SStep& step : {SStep{50, 0}, SStep{100, 1}, SStep{350, 3}, SStep{400, 4}, SStep{450, 0}, SStep{550, 1},
                              SStep{800, 4}, SStep{810, 0}}) {
        m_clock.At(step.ms);
        m_movie.Update();
        ExpectPicture(step.picture, (std::to_string(step.ms) + " ms").c_str());
        EXPECT_TRUE(m_movie.IsPlaying());
    }
}

// Update returns true only when it put a new picture on the target. With two pictures the movie
// ends at 100 ms on picture 1, so the call at 200 ms has nothing to change.
TEST_F(MjaTest, UpdateTellsWhenThePictureChanged) {
    ASSERT_FALSE(Open(SolidMja(10, {kColours[0], kColours[1]})));
    EXPECT_FALSE(m_movie.Update());
    m_clock.At(30);
    EXPECT_FALSE(m_movie.Update()) << "the same picture is not decoded again";
    m_clock.At(100);
    EXPECT_TRUE(m_movie.Update());
    EXPECT_EQ(m_movie.GetShownPicture(), 1);
    m_clock.At(200);
    EXPECT_FALSE(m_movie.Update());
}

TEST_F(MjaTest, AlphaPicturesBecomeTheAlphaOfEachPixel) {
    // The second list holds the grey level of each alpha picture, and having one makes the target
    // 32 bits deep. At 20 pictures a second the next one is due after 50 ms.
    ASSERT_FALSE(Open(SolidMja(20, {0xFF0000, 0x0000FF}, {0x40, 0xC0})));
    EXPECT_EQ(m_target->GetPixelBits(), PIXEL_BITS_32);
    EXPECT_LE(ChannelDistance(Shown(), 0xFF0000), kJpegTolerance);
    EXPECT_NEAR(int(Shown() >> 24), 0x40, 3);
    m_movie.Update();
    m_clock.At(50);
    EXPECT_TRUE(m_movie.Update());
    EXPECT_LE(ChannelDistance(Shown(), 0x0000FF), kJpegTolerance);
    EXPECT_NEAR(int(Shown() >> 24), 0xC0, 3);
}

// The sizes in the file are right and only the picture data is damaged, so Open succeeds and the
// errors appear when pictures 1 and 2 fall due. Each returns false and leaves picture 0 on the
// target, while the clock runs on, so picture 3 appears on time at 300 ms.
TEST_F(MjaTest, APictureThatFailsToDecodeKeepsThePreviousOne) {
    std::vector<uint8_t> bytes = MjaHeader(10);
    AppendPicture(bytes, SolidJpeg(8, 8, kColours[0]));
    // A JPEG start and then nonsense, and a JPEG cut in half.
    AppendPicture(bytes, {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x01, 0x02});
    std::vector<uint8_t> cut = SolidJpeg(8, 8, kColours[2]);
    // The picture is halved before it is appended, so what is stored is a complete entry with a
    // broken JPEG in it, not a file that ends early.
    cut.resize(cut.size() / 2);
    AppendPicture(bytes, cut);
    AppendPicture(bytes, SolidJpeg(8, 8, kColours[3]));
    ASSERT_FALSE(Open(bytes));
    m_movie.Update();
    // Each damaged picture is met by two updates, 100 and 150 ms for the first, 200 and 250 ms for
    // the second, so a repeated attempt must fail quietly as well.
    for (uint32_t ms : {100u, 150u, 200u, 250u}) {
        m_clock.At(ms);
        EXPECT_FALSE(m_movie.Update()) << ms;
        ExpectPicture(0, (std::to_string(ms) + " ms").c_str());
    }
    m_clock.At(300);
    EXPECT_TRUE(m_movie.Update());
    ExpectPicture(3, "300 ms");
}

// The reason is the log text after the file name. The "huge size" case gives just the beginning of
// its message, without the count of bytes left.
struct SBadFile {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string reason;
};

// The first argument is taken by value and returned longer, so calls can be nested to build a file
// piece by piece.
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words) AppendWord(out, w);
    return out;
}

class MjaBadFile : public MjaTest, public ::testing::WithParamInterface<SBadFile> {};

// After a failed Open the movie can still be asked and updated: it is not playing, and Update
// reports no change.
TEST_P(MjaBadFile, FailsToOpenWithItsReasonLogged) {
    const SBadFile& c = GetParam();
    EXPECT_TRUE(Open(c.bytes)) << c.what;
    EXPECT_FALSE(m_movie.IsPlaying());
    EXPECT_FALSE(m_movie.Update());
    EXPECT_TRUE(m_log.Has(1, "MJA movie.mja: " + c.reason)) << c.what << "\n" << ::testing::PrintToString(m_log.lines);
}

// One small picture for the cases below.
const std::vector<uint8_t>& Picture() {
    // The JPEG is made once, on first use. The cases need the same bytes for the data and for the
    // sizes quoted in the messages.
    static const std::vector<uint8_t> kPicture = SolidJpeg(4, 4, 0xFF00FF);
    return kPicture;
}

// Each case breaks one thing and keeps what comes before it valid, so that its own check is
// reached: the wrong signature sits in a full 8-byte header, and the zero frame rate is followed
// by a picture entry. Pictures count from 0 in the messages. The cut second picture shows that
// Open walks through all entries, not just the first; 0xFFFFFFF0 has to be reported unsigned, as
// 4294967280.
INSTANTIATE_TEST_SUITE_P(
    Cases, MjaBadFile,
    ::testing::Values(
        SBadFile{"third byte B", {'M', 'J', 'B', 0, 10, 0, 0, 0}, "no MJA signature"},
        SBadFile{"too short", {'M', 'J', 'A', 0, 10}, "shorter than the 8-byte header"},
        SBadFile{"empty", {}, "shorter than the 8-byte header"},
        SBadFile{"frame rate 0", Join(MjaHeader(0), Words({4, 0})), "a frame rate of 0"},
        SBadFile{"no pictures", MjaHeader(10), "no pictures"},
        SBadFile{"cut size field", Join(MjaHeader(10), {4, 0}), "the file ends inside the picture size of picture 0"},
        SBadFile{
            "size larger than the file", Join(MjaHeader(10), Join(Words({1000}), Picture())),
            "picture 0 claims 1000 bytes of picture data, but only " + std::to_string(Picture().size()) + " are left"},
        SBadFile{"huge size", Join(MjaHeader(10), Words({0xFFFFFFF0u})), "picture 0 claims 4294967280 bytes"},
        SBadFile{
            "second picture cut",
            Join(Join(MjaHeader(10), Join(Words({uint32_t(Picture().size())}), Picture())),
                 Words({uint32_t(Picture().size())})),
            "picture 1 claims " + std::to_string(Picture().size()) + " bytes of picture data, but only 0 are left"},
        SBadFile{"alpha size missing", Join(MjaHeader(10, 1), Join(Words({uint32_t(Picture().size())}), Picture())),
                 "the file ends inside the alpha size of picture 0"},
        SBadFile{"alpha size lying",
                 Join(MjaHeader(10, 1), Join(Join(Words({uint32_t(Picture().size())}), Picture()), Words({64}))),
                 "picture 0 claims 64 bytes of alpha data, but only 0 are left"}),
    test::CaseName<SBadFile>);

TEST_F(MjaTest, OnlyTheLowestFlagBitMeansAlpha) {
    std::vector<uint8_t> bytes = SolidMja(10, {kColours[2]});
    // 0xFE sets each flag bit but the lowest. If one of them meant alpha, the reader would look
    // for an alpha size after the picture and Open would fail.
    bytes[3] = 0xFE;
    ASSERT_FALSE(Open(bytes));
    EXPECT_EQ(m_target->GetPixelBits(), PIXEL_BITS_24);
    ExpectPicture(2, "after Open");
}

// The first picture is also the last, so the movie stops without ever changing it. The rate gives
// far less than 1 ms per picture, so after 1 ms the computed position is about four million and
// has to be held to the last picture. The 1 in ExpectPicture picks the colour; the movie's own
// picture number is 0.
TEST_F(MjaTest, OnePictureIsAMovieToo) {
    ASSERT_FALSE(Open(SolidMja(4000000000u, {kColours[1]})));
    m_movie.Update();
    m_clock.At(1);
    m_movie.Update();
    EXPECT_FALSE(m_movie.IsPlaying());
    ExpectPicture(1, "stopped");
}

}  // namespace
}  // namespace velmora
