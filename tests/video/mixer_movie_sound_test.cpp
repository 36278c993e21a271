// A movie's sound track through the mixer on a null device driven by a test
// clock: sound comes out at its movie time, never twice, and stops with the
// movie.
#include "video/mixer_movie_sound.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

constexpr int kRate = 48000;
constexpr size_t kFramesPerTick = kRate / 60;

// Every sample told apart, never zero.
std::vector<int16_t> Pattern(size_t frames) {
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames * 2; ++i) samples[i] = int16_t(1 + int(i * 7 % 30011));
    return samples;
}

class MovieSound : public ::testing::Test {
protected:
    // Frames of exactly kFramesPerTick sample frames, each with an Update.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            m_units += uint64_t(kFramesPerTick) * 1024000 / kRate;
            m_mixer.Advance();
            m_sound.Update();
        }
    }
    // Sends samples in pieces of 1000 frames from movie time ms on.
    void Send(const std::vector<int16_t>& samples, double ms) {
        for (size_t at = 0; at < samples.size(); at += 2000) {
            const size_t n = std::min<size_t>(2000, samples.size() - at);
            m_sound.Write(std::span<const int16_t>(samples.data() + at, n), ms + double(at / 2) * 1000.0 / kRate);
        }
    }
    size_t OutFrames() const { return m_out.size() / 2; }
    // Whether output frames [from, to) are all silent.
    bool Silent(size_t from, size_t to) const {
        for (size_t i = from * 2; i < to * 2 && i < m_out.size(); ++i)
            if (m_out[i] != 0) return false;
        return true;
    }

    uint64_t m_units = 0;
    std::vector<int16_t> m_out;
    // The sink takes the rate of the output the mixer has when it is made.
    CMixer m_mixer{platform::CreateNullAudioOutput(
        kRate, [this] { return m_units; },
        [this](std::span<const int16_t> s) { m_out.insert(m_out.end(), s.begin(), s.end()); })};
    CMixerMovieSound m_sound{m_mixer};
};

TEST_F(MovieSound, PlaysEverySampleOnceFromTheStartThenSilence) {
    // Three seconds: more than the ring holds, so most are sent while it
    // plays, a second ahead as a decoder would.
    const auto pattern = Pattern(size_t(kRate) * 3);
    // Two seconds of stereo samples.
    const auto half = pattern.begin() + kRate * 4;
    Send(std::vector<int16_t>(pattern.begin(), half), 0);
    m_sound.Start(0);
    Run(60);
    Send(std::vector<int16_t>(half, pattern.end()), 2000);
    Run(240);
    ASSERT_GE(OutFrames(), size_t(kRate) * 4);
    for (size_t i = 0; i < pattern.size(); ++i) ASSERT_EQ(m_out[i], pattern[i]) << i;
    // What played is not heard again when the ring comes round.
    EXPECT_TRUE(Silent(size_t(kRate) * 3, OutFrames()));
}

TEST_F(MovieSound, SoundThatBeginsLaterWaitsForItsTime) {
    const auto pattern = Pattern(kRate / 2);
    Send(pattern, 500);
    m_sound.Start(0);
    Run(90);
    EXPECT_TRUE(Silent(0, kRate / 2));
    for (size_t i = 0; i < pattern.size(); ++i) ASSERT_EQ(m_out[size_t(kRate) + i], pattern[i]) << i;
}

TEST_F(MovieSound, LateSoundLosesWhatIsAlreadyPastAndStopSilencesTheRest) {
    m_sound.Start(0);
    Run(30);
    // Half a second late: only its second half is still to come.
    const auto pattern = Pattern(kRate);
    Send(pattern, 0);
    Run(1);
    const size_t now = OutFrames();
    Run(15);
    EXPECT_TRUE(Silent(0, now - kFramesPerTick));
    for (size_t i = now; i < OutFrames(); ++i) ASSERT_EQ(m_out[i * 2], pattern[i * 2]) << i;
    m_sound.Stop();
    const size_t stopped = OutFrames();
    Run(30);
    EXPECT_TRUE(Silent(stopped, OutFrames()));
}

TEST_F(MovieSound, ADecoderFarAheadOfTheClockLosesWhatTheQueueCannotHold) {
    // Ten seconds before the clock starts: the first four are kept.
    const auto pattern = Pattern(size_t(kRate) * 10);
    Send(pattern, 0);
    m_sound.Start(0);
    Run(330);
    ASSERT_GE(OutFrames(), size_t(kRate) * 5);
    for (size_t i = 0; i < size_t(kRate) * 4 * 2; ++i) ASSERT_EQ(m_out[i], pattern[i]) << i;
    EXPECT_TRUE(Silent(size_t(kRate) * 4, OutFrames()));
}

}  // namespace
}  // namespace velmora
