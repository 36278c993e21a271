// The FFmpeg movie reader: pictures and their times, output sizes, the shown
// aspect, the sound track handed to a sink, and damaged or hostile files.
#include "video/movie_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "file/byte_order.h"
#include "support/pixel_math.h"
#include "support/temp_dir.h"
#include "test_movie.h"

namespace velmora {
namespace {

using test::ChannelDistance;

// Flat colours come back through YUV within this.
constexpr int kColourTolerance = 12;

// Reads the middle pixel, four bytes each, with the first byte lowest: blue, green, red in memory
// become 0xRRGGBB, the form of the expected colours. For 32 x 16 the offset is (8 * 32 + 16) * 4 =
// 1088. The fourth byte is ignored.
uint32_t Centre(const SMovieFrame& frame) {
    const size_t at = (size_t(frame.height / 2) * size_t(frame.width) + size_t(frame.width / 2)) * 4;
    return uint32_t(frame.pixels[at]) | uint32_t(frame.pixels[at + 1]) << 8 | uint32_t(frame.pixels[at + 2]) << 16;
}

// Stream buffer iterators copy the bytes as they are, whitespace included; a file that does not
// open gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed when the statement ends, so a decoder opened next sees all
    // the bytes. An empty vector still creates the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class MovieDecoderTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (m_dir.Path() / name).string(); }
    // Decodes every picture; the result of the last Next.
    CMovieDecoder::EResult DecodeAll(CMovieDecoder& decoder, std::vector<SMovieFrame>& frames, std::string& error) {
        for (;;) {
            // A new frame each round, since the one before was moved into the list.
            SMovieFrame frame;
            const CMovieDecoder::EResult result = decoder.Next(frame, error);
            // An error ends the loop as the end of the movie does, and the pictures decoded until
            // then stay in frames, so callers must look at the result to tell the two apart.
            if (result != CMovieDecoder::EResult::PICTURE) return result;
            frames.push_back(std::move(frame));
        }
    }

    test::CTempDir m_dir{"velmora_movie_decoder_"};
};

TEST_F(MovieDecoderTest, PicturesComeInOrderWithTheirTimesAndColours) {
    for (const char* name : {"movie.mkv", "movie.avi", "movie.mp4"}) {
        SCOPED_TRACE(name);
        const test::STestMovie movie;
        test::MakeTestMovie(Path(name), movie);
        CMovieDecoder decoder;
        std::string error;
        ASSERT_FALSE(decoder.Open(Path(name), error)) << error;
        EXPECT_EQ(decoder.GetWidth(), 32);
        EXPECT_EQ(decoder.GetHeight(), 16);
        EXPECT_FLOAT_EQ(decoder.GetAspect(), 2.0f);
        EXPECT_NEAR(decoder.GetFrameDuration(), 1000.0 / 30, 0.01);
        EXPECT_FALSE(decoder.HasSound());
        std::vector<SMovieFrame> frames;
        ASSERT_EQ(DecodeAll(decoder, frames, error), CMovieDecoder::EResult::END) << error;
        // Three seconds at 30 pictures a second; a decoder that kept back its last delayed
        // pictures at the end would come out short.
        ASSERT_EQ(frames.size(), 90u);
        for (size_t i = 0; i < frames.size(); ++i) {
            const SMovieFrame& f = frames[i];
            ASSERT_EQ(f.width, 32);
            ASSERT_EQ(f.height, 16);
            // A container may keep times in whole milliseconds, so picture 1 can come at 33
            // instead of 33.33.
            EXPECT_NEAR(f.time, double(i) * 1000.0 / 30, 1.0) << i;
            // The extra millisecond moves the lookup clear of a colour change: picture 30 falls on
            // 1000 ms, just where the second colour begins, and is looked up at 1001.
            EXPECT_LE(ChannelDistance(Centre(f), test::ColourAt(movie, double(i) * 1000 / 30 + 1)), kColourTolerance)
                << i << std::hex << " " << Centre(f);
        }
        // The end stays the end.
        SMovieFrame frame;
        EXPECT_EQ(decoder.Next(frame, error), CMovieDecoder::EResult::END);
    }
}

TEST_F(MovieDecoderTest, PicturesAreMadeAtTheOutputSize) {
    test::MakeTestMovie(Path("movie.mkv"));
    CMovieDecoder decoder;
    std::string error;
    ASSERT_FALSE(decoder.Open(Path("movie.mkv"), error)) << error;
    // Not the movie's 2:1 shape on purpose: the picture is made at exactly this size, and keeping
    // the aspect is left to the caller.
    decoder.SetOutputSize(64, 40);
    SMovieFrame frame;
    ASSERT_EQ(decoder.Next(frame, error), CMovieDecoder::EResult::PICTURE);
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 40);
    // Rows follow each other without padding, four bytes to a pixel.
    EXPECT_EQ(frame.pixels.size(), 64u * 40u * 4u);
    EXPECT_LE(ChannelDistance(Centre(frame), 0xFF0000), kColourTolerance);
    // Sizes no picture may have mean the movie's own.
    decoder.SetOutputSize(0, 10);
    // The size may change between pictures of an open movie and holds from the next one on.
    ASSERT_EQ(decoder.Next(frame, error), CMovieDecoder::EResult::PICTURE);
    EXPECT_EQ(frame.width, 32);
    EXPECT_EQ(frame.height, 16);
}

TEST_F(MovieDecoderTest, PixelAspectWidensTheShownPicture) {
    test::STestMovie movie;
    movie.pixelAspectNum = 4;
    movie.pixelAspectDen = 3;
    test::MakeTestMovie(Path("movie.mkv"), movie);
    CMovieDecoder decoder;
    std::string error;
    ASSERT_FALSE(decoder.Open(Path("movie.mkv"), error)) << error;
    // The 32 x 16 picture is 2:1 in stored pixels; each being 4:3 wide makes it 2.667 when shown.
    EXPECT_NEAR(decoder.GetAspect(), 2.0 * 4 / 3, 1e-4);
}

TEST_F(MovieDecoderTest, TheSoundTrackGoesToTheSink) {
    struct CSink : IMovieSoundSink {
        // Half the track's 44100, so the samples have to be resampled on their way to the sink.
        int GetSampleRate() const override { return 22050; }
        void Write(std::span<const int16_t> samples, double time) override {
            std::lock_guard<std::mutex> lock(mutex);
            if (frames == 0) firstTime = time;
            // Samples are interleaved stereo, so two make one frame.
            frames += samples.size() / 2;
        }
        void Stop() override {}
        std::mutex mutex;
        size_t frames = 0;
        double firstTime = -1;
    } sink;
    test::STestMovie movie;
    movie.sampleRate = 44100;
    test::MakeTestMovie(Path("movie.mkv"), movie);
    {
        // The decoder is gone at the end of this block, before the sink's counts are read without
        // its lock.
        CMovieDecoder decoder;
        std::string error;
        // The sink has to be set before Open, which decides there whether the sound track is used.
        decoder.SetSoundSink(&sink);
        ASSERT_FALSE(decoder.Open(Path("movie.mkv"), error)) << error;
        EXPECT_TRUE(decoder.HasSound());
        std::vector<SMovieFrame> frames;
        ASSERT_EQ(DecodeAll(decoder, frames, error), CMovieDecoder::EResult::END) << error;
        EXPECT_EQ(frames.size(), 90u);
    }
    // Three seconds at the sink's rate, give or take the resampler's delay.
    EXPECT_NEAR(double(sink.frames), 3 * 22050, 200);
    EXPECT_NEAR(sink.firstTime, 0, 1);
    // Without a sink the track is not even opened.
    CMovieDecoder silent;
    std::string error;
    ASSERT_FALSE(silent.Open(Path("movie.mkv"), error)) << error;
    EXPECT_FALSE(silent.HasSound());
}

TEST_F(MovieDecoderTest, MemoryMoviesReadLikeFiles) {
    test::MakeTestMovie(Path("movie.mkv"));
    // Declared ahead of the decoder, the bytes outlive it and stay valid for as long as it may
    // read them.
    const std::vector<uint8_t> bytes = ReadBytes(m_dir.Path() / "movie.mkv");
    CMovieDecoder decoder;
    std::string error;
    ASSERT_FALSE(decoder.OpenMemory(bytes, error)) << error;
    std::vector<SMovieFrame> frames;
    EXPECT_EQ(DecodeAll(decoder, frames, error), CMovieDecoder::EResult::END) << error;
    EXPECT_EQ(frames.size(), 90u);
}

TEST_F(MovieDecoderTest, AnInterruptEndsTheMovie) {
    test::MakeTestMovie(Path("movie.mkv"));
    CMovieDecoder decoder;
    std::string error;
    ASSERT_FALSE(decoder.Open(Path("movie.mkv"), error)) << error;
    decoder.Interrupt();
    SMovieFrame frame;
    // An interrupt is told apart from the movie's end: Next gives ERROR with the reason "stopped",
    // even though no picture was read yet.
    EXPECT_EQ(decoder.Next(frame, error), CMovieDecoder::EResult::ERROR);
    EXPECT_EQ(error, "stopped");
}

// A RIFF WAVE file: a sound, but no pictures.
std::vector<uint8_t> WaveFile() {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58,
                                1,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    out.resize(out.size() + 8820, 0);
    // The RIFF size leaves out the first 8 bytes of the file: 44 header bytes and 8820 of data
    // make 8864, so 8856 is stored. The size of the data alone goes into the last four header
    // bytes, at 40.
    Store32(out.data() + 4, uint32_t(out.size() - 8));
    Store32(out.data() + 40, 8820);
    return out;
}

TEST_F(MovieDecoderTest, FilesThatAreNoMovieFailToOpen) {
    // A well-formed movie whose width alone makes Open refuse it; one colour at one picture a
    // second keeps the file small.
    test::STestMovie huge;
    huge.width = 8200;
    huge.height = 2;
    huge.codec = "rawvideo";
    huge.colours = {0x808080};
    huge.framesPerSecond = 1;
    test::MakeTestMovie(Path("huge.nut"), huge);
    WriteBytes(m_dir.Path() / "sound.wav", WaveFile());
    WriteBytes(m_dir.Path() / "empty.mkv", {});
    WriteBytes(m_dir.Path() / "text.mkv", std::vector<uint8_t>(4000, 'x'));
    struct SCase {
        const char* name;
        const char* reason;
    };
    for (const SCase& c : {SCase{"sound.wav", "no picture stream"}, SCase{"huge.nut", "pictures of 8200 x 2"},
                           SCase{"empty.mkv", "no movie format"}, SCase{"text.mkv", "no movie format"},
                           SCase{"missing.mkv", "no movie format"}}) {
        CMovieDecoder decoder;
        std::string error;
        EXPECT_TRUE(decoder.Open(Path(c.name), error)) << c.name;
        // The message has to begin with the reason; more detail may follow it. A missing file
        // gives the same reason as one in no known format.
        EXPECT_EQ(error.find(c.reason), 0u) << c.name << ": " << error;
        SMovieFrame frame;
        // Next may be called after a failed Open and reports an error again instead of reading
        // from a movie that is not there.
        EXPECT_EQ(decoder.Next(frame, error), CMovieDecoder::EResult::ERROR) << c.name;
    }
}

TEST_F(MovieDecoderTest, DamagedMoviesEndWithoutHarm) {
    test::MakeTestMovie(Path("movie.mkv"));
    const std::vector<uint8_t> good = ReadBytes(m_dir.Path() / "movie.mkv");
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    std::vector<uint8_t> scribbled = good;
    // Changes every seventh byte from a third of the way in. The exclusive or with a value other
    // than zero makes sure each byte touched really differs, and the untouched start gives the
    // decoder a chance to open the movie and meet the damage later.
    for (size_t i = good.size() / 3; i < good.size(); i += 7) scribbled[i] ^= 0x5A;
    std::vector<uint8_t> zeroed = good;
    std::fill(zeroed.begin() + std::ptrdiff_t(good.size() / 4), zeroed.end(), 0);
    for (const SCase& c : {SCase{"cut in half", cut}, SCase{"scribbled over", scribbled}, SCase{"zeroed", zeroed}}) {
        CMovieDecoder decoder;
        std::string error;
        // Refusing the damaged bytes outright is as good a result as decoding part of them.
        if (decoder.OpenMemory(c.bytes, error)) continue;
        std::vector<SMovieFrame> frames;
        // The result is left aside because END and ERROR are both acceptable here; what counts is
        // that the loop ends and that the pictures delivered are sound.
        DecodeAll(decoder, frames, error);
        EXPECT_LE(frames.size(), 90u) << c.what;
        for (const SMovieFrame& f : frames) {
            EXPECT_EQ(f.pixels.size(), size_t(f.width) * size_t(f.height) * 4) << c.what;
            EXPECT_GE(f.time, 0) << c.what;
        }
        // Starting at 1 covers lists of no or one picture too. Times may repeat but must not go
        // back, as a player shows pictures in the order they arrive.
        for (size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i].time, frames[i - 1].time) << c.what;
    }
}

}  // namespace
}  // namespace velmora
