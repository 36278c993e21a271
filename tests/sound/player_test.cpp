// The mixer on a null device driven by a test clock, the players (whole and
// streamed through the ring), volumes, resampling and the managers.
#include <gtest/gtest.h>

#include "sound/sound_manager.h"
#include "support/sound_files.h"
#include "support/temp_current_dir.h"

namespace velmora {
namespace {

constexpr int kRate = 48000;

// PCM from memory; after `failAfter` reads it reports a lost decoder.
class CMemorySound : public ISound {
public:
    CMemorySound(std::vector<int16_t> samples, int rate, int channels)
        : m_samples(std::move(samples)), m_rate(rate), m_channels(channels) {}
    // The samples come in through the constructor, so there is no file to open.
    bool Open(std::shared_ptr<CFile>) override { return false; }
    int Read(std::span<uint8_t> buffer) override {
        // The count is compared before it goes up: after FailAfter(30), thirty reads succeed and
        // the next returns -1. The default of -1 never matches, as the count starts at 0.
        if (m_reads++ == m_failAfter) return -1;
        // Counted in samples, not frames. At the end n is 0, so the read returns 0, the normal end
        // of data.
        const size_t n = std::min(buffer.size() / 2, m_samples.size() - m_at);
        std::memcpy(buffer.data(), m_samples.data() + m_at, n * 2);
        m_at += n;
        return static_cast<int>(n * 2);
    }
    // The read count is left alone, so reads add up over all passes of a loop and a failure can
    // fall in a later pass.
    void Rewind() override { m_at = 0; }
    int GetSampleRate() const override { return m_rate; }
    int GetBitsPerSample() const override { return 16; }
    int GetChannels() const override { return m_channels; }
    int64_t GetDataSize() const override { return static_cast<int64_t>(m_samples.size() * 2); }
    void FailAfter(int reads) { m_failAfter = reads; }

private:
    std::vector<int16_t> m_samples;
    int m_rate, m_channels;
    size_t m_at = 0;
    int m_reads = 0;
    int m_failAfter = -1;
};

// A pattern that tells every sample apart, so a dropped or repeated stretch
// shows.
std::vector<int16_t> Pattern(size_t frames) {
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // The remainder becomes an int before 15000 is taken off, since in size_t the difference
        // would wrap. The left values run from -15000 to 15010. The two channels have different
        // prime periods, 30011 and 29989, so a pair of values doesn't come back within the lengths
        // used here.
        samples[i * 2] = static_cast<int16_t>(static_cast<int>(i * 7 % 30011) - 15000);
        samples[i * 2 + 1] = static_cast<int16_t>(static_cast<int>(i * 13 % 29989) - 15000);
    }
    return samples;
}

// A mixer without a sound card. The output reads its time from m_units and hands what was mixed to
// m_out, so a test moves time by hand and can then check every sample.
class Mixing : public ::testing::Test {
protected:
    Mixing() {
        m_mixer.SetOutput(platform::CreateNullAudioOutput(
            kRate, [this] { return m_units; },
            [this](std::span<const int16_t> s) { m_out.insert(m_out.end(), s.begin(), s.end()); }));
    }
    // Frames of 1/60 s, each followed by the players' updates.
    void RunFrames(int frames, std::initializer_list<ISoundPlayer*> players) {
        for (int i = 0; i < frames; ++i) {
            // 1024000 units are one second. The integer division gives 17066 units, a trace under
            // 800 output frames at 48000 Hz.
            m_units += 1024000 / 60;
            // The mixer moves first, so each Update sees the position reached in this frame and
            // can refill or stop accordingly.
            m_mixer.Advance();
            for (ISoundPlayer* p : players) p->Update();
        }
    }
    size_t OutFrames() const { return m_out.size() / 2; }

    // The output's callbacks use m_units and m_out. The mixer is declared after them and so is
    // destroyed first, while both still exist.
    uint64_t m_units = 0;
    std::vector<int16_t> m_out;
    CMixer m_mixer;
};

TEST(Volume, AttenuationTable) {
    // Volumes of 0 to 1000 map to hundredths of a decibel, 2000 * log10(volume / 1000), clamped at
    // both ends. 500 gives -602.06 and 999 gives -0.87; the expected -602 and 0 show that the
    // fraction is cut off, not rounded.
    const std::pair<int, int> cases[] = {{1000, 0},   {1500, 0},    {500, -602}, {1, -6000},
                                         {0, -10000}, {-5, -10000}, {999, 0},    {100, -2000}};
    for (auto [volume, attenuation] : cases) EXPECT_EQ(VolumeToAttenuation(volume), attenuation) << volume;
    // The gain is a 16-bit fixed-point fraction with 65536 as full level. -2000 is 20 dB down, a
    // tenth: 6553.6.
    EXPECT_EQ(AttenuationToGain(0), 65536);
    EXPECT_EQ(AttenuationToGain(-10000), 0);
    EXPECT_NEAR(AttenuationToGain(-602), 65536 * 0.50003, 1.0);
    EXPECT_NEAR(AttenuationToGain(-2000), 6553.6, 1.0);
}

TEST_F(Mixing, WholeSoundAtHalfVolumeIsScaledByTheAttenuation) {
    const auto tone = test::Sine(4800, kRate, 2, 1000, 20000);
    CDeviceSound player(m_mixer);
    // Open returns a true value on failure. Its second argument picks the mode: true loads the
    // whole sound, false streams it.
    ASSERT_FALSE(player.Open(std::make_shared<CMemorySound>(tone, kRate, 2), true));
    player.SetVolume(500);
    ASSERT_FALSE(player.Play(false));
    // The states are 0 for stopped, 1 for playing once and 2 for looping.
    EXPECT_EQ(player.GetState(), 1);
    RunFrames(3, {&player});
    const int32_t gain = AttenuationToGain(-602);
    ASSERT_GE(OutFrames(), 2000u);
    // The shift rounds down, also below zero: at a gain of about 32770, 20000 becomes 10000 and
    // -20000 becomes -10001. The product fits 32 bits, since a gain never exceeds 65536.
    for (size_t i = 0; i < 4000; ++i) ASSERT_EQ(m_out[i], (tone[i] * gain) >> 16) << i;
}

TEST_F(Mixing, WholeSoundEndsOnceWithItsFinishHandler) {
    CDeviceSound player(m_mixer);
    ASSERT_FALSE(player.Open(std::make_shared<CMemorySound>(Pattern(12000), kRate, 2), true));
    int finished = 0;
    player.SetFinishHandler([&] { ++finished; });
    ASSERT_FALSE(player.Play(false));
    // Fourteen steps play about 11200 of the 12000 frames, and two more pass the end at about
    // 12800.
    RunFrames(14, {&player});
    EXPECT_EQ(player.GetState(), 1) << "12000 frames last 15 frames of 1/60 s";
    RunFrames(2, {&player});
    EXPECT_EQ(player.GetState(), 0);
    // Further updates of a stopped player must not call the handler again.
    RunFrames(10, {&player});
    EXPECT_EQ(finished, 1);
    const auto pattern = Pattern(12000);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), m_out.begin()));
    // After its last frame the output must be silent, with no leftover or repeated data.
    EXPECT_EQ(test::PeakLevel(m_out, 2, 0, 12000, OutFrames() - 12000), 0);
}

TEST_F(Mixing, StreamPlaysEverySampleOnceThenStopsAfterItsTail) {
    // 5.3 seconds, or 254400 frames, so the sound ends in the middle of a second.
    const size_t frames = kRate * 53 / 10;
    const auto pattern = Pattern(frames);
    CDeviceSound player(m_mixer);
    ASSERT_FALSE(player.Open(std::make_shared<CMemorySound>(pattern, kRate, 2), false));
    int finished = 0;
    player.SetFinishHandler([&] { ++finished; });
    ASSERT_FALSE(player.Play(false));
    int framesUntilStop = 0;
    // The limit of 20 seconds keeps a player that never stops from hanging the test.
    while (player.GetState() != 0 && framesUntilStop < 60 * 20) {
        RunFrames(1, {&player});
        ++framesUntilStop;
    }
    EXPECT_EQ(finished, 1);
    ASSERT_GE(OutFrames(), frames);
    // Source and output have the same rate and the volume is full, so the samples must pass
    // through unchanged.
    for (size_t i = 0; i < pattern.size(); ++i) ASSERT_EQ(m_out[i], pattern[i]) << "sample " << i;
    EXPECT_EQ(test::PeakLevel(m_out, 2, 0, frames, OutFrames() - frames), 0);
    // The stop comes once the silent tail has been played: within two
    // seconds of the end.
    EXPECT_GE(framesUntilStop, 53 * 6);
    // 53 * 6 = 318 steps are the 5.3 seconds of sound. The 130 on top are two seconds of tail plus
    // ten steps of slack.
    EXPECT_LE(framesUntilStop, 53 * 6 + 130);
}

TEST_F(Mixing, StreamedLoopRepeatsWithoutGap) {
    // 1.3 seconds, or 62400 frames. Five seconds of output cover the three passes compared below,
    // 187200 frames, with both joints between them.
    const size_t frames = kRate * 13 / 10;
    const auto pattern = Pattern(frames);
    CDeviceSound player(m_mixer);
    ASSERT_FALSE(player.Open(std::make_shared<CMemorySound>(pattern, kRate, 2), false));
    ASSERT_FALSE(player.Play(true));
    EXPECT_EQ(player.GetState(), 2);
    RunFrames(60 * 5, {&player});
    ASSERT_GE(OutFrames(), frames * 3);
    for (size_t i = 0; i < frames * 3 * 2; ++i) ASSERT_EQ(m_out[i], pattern[i % pattern.size()]) << "sample " << i;
}

TEST_F(Mixing, OtherRatesKeepTheirPitch) {
    struct SCase {
        int rate, channels;
    };
    for (const SCase c : {SCase{44100, 1}, SCase{22050, 2}, SCase{44100, 2}}) {
        SCOPED_TRACE(c.rate);
        // The cases share one fixture, so the output of the case before has to go.
        m_out.clear();
        // Three seconds of source against two seconds of output: the loop never reaches its joint,
        // which could disturb the measurement.
        const auto tone = test::Sine(static_cast<size_t>(c.rate) * 3, c.rate, c.channels, 441, 12000);
        CDeviceSound player(m_mixer);
        ASSERT_FALSE(player.Open(std::make_shared<CMemorySound>(tone, c.rate, c.channels), false));
        ASSERT_FALSE(player.Play(true));
        RunFrames(120, {&player});
        player.Close();
        // Skips the first half second and measures exactly one second, in which each whole-number
        // frequency completes whole periods.
        const size_t from = kRate / 2, count = kRate;
        // Stepping from sample to sample would leave an image of the tone
        // at the source rate minus its frequency (folded at 24 kHz).
        double image = c.rate - 441.0;
        // For 44100 Hz the image lies at 43659, above half the output rate, and folds to 48000 -
        // 43659 = 4341. For 22050 Hz it stays at 21609.
        if (image > kRate / 2) image = kRate - image;
        // Both output channels are checked, so a mono source has to reach the left and the right
        // at full level.
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_NEAR(test::ToneLevel(m_out, 2, ch, from, count, 441, kRate), 12000, 12000 * 0.01);
            EXPECT_LT(test::ToneLevel(m_out, 2, ch, from, count, image, kRate), 120);
        }
    }
}

TEST_F(Mixing, LostDecoderEndsItsSoundAndOthersPlayOn) {
    // The sound is played as a loop, so running out of data could not stop it; the read error is
    // the one thing that ends it here.
    auto broken = std::make_shared<CMemorySound>(Pattern(kRate * 10), kRate, 2);
    broken->FailAfter(30);
    CDeviceSound lost(m_mixer), other(m_mixer);
    ASSERT_FALSE(lost.Open(broken, false));
    ASSERT_FALSE(other.Open(std::make_shared<CMemorySound>(test::Sine(kRate, kRate, 2, 500, 1000), kRate, 2), false));
    int finished = 0;
    lost.SetFinishHandler([&] { ++finished; });
    ASSERT_FALSE(lost.Play(true));
    ASSERT_FALSE(other.Play(true));
    RunFrames(60 * 4, {&lost, &other});
    EXPECT_EQ(lost.GetState(), 0);
    EXPECT_EQ(finished, 1);
    // The other player shares the mixer and must still be looping.
    EXPECT_EQ(other.GetState(), 2);
}

class Managers : public Mixing {
protected:
    Managers() {
        auto files = std::make_shared<CFileFactory>();
        auto loaders = std::make_shared<CSoundLoaders>(files);
        loaders->AddLoader(std::make_shared<CWaveLoader>(files));
        // Only the wave loader is registered, so the name "tone" without an extension can lead to
        // nothing but tone.wav.
        m_manager = std::make_unique<CSoundManager>(std::make_shared<CDeviceSoundFactory>(m_mixer), loaders);
        test::WriteBytes(m_dir.Path() / "tone.wav",
                         test::Wave16(test::Sine(kRate * 2, kRate, 2, 1000, 16000), kRate, 2));
    }
    test::CTempCurrentDir m_dir{"velmora_sound_"};
    // Destroyed before the mixer in the base class, which the manager's players use.
    std::unique_ptr<CSoundManager> m_manager;
};

TEST_F(Managers, MasterVolumeAndMuteScaleEveryEntry) {
    // Play returns a handle, or 0 on failure.
    const int a = m_manager->Play("tone", false, true, 800);
    const int b = m_manager->Play("tone.wav", true, false, 1000);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(m_manager->GetVolume(a), 800);
    // For an unknown handle the volume is -1, since 0 is a valid volume; the state is simply 0, as
    // for a stopped sound.
    EXPECT_EQ(m_manager->GetVolume(99), -1);
    EXPECT_EQ(m_manager->GetState(99), 0);
    m_manager->SetMasterVolume(500);
    EXPECT_EQ(m_manager->GetVolume(a), 800) << "the entry keeps its own volume";
    // Lets a tenth of a second play and drops it, so the next capture holds only what was mixed
    // after the mute.
    m_units += 1024000 / 10;
    m_mixer.Advance();
    m_out.clear();
    m_manager->SetMute(true);
    m_units += 1024000 / 10;
    m_mixer.Advance();
    EXPECT_EQ(test::PeakLevel(m_out, 2, 0, 0, OutFrames()), 0);
    m_manager->SetMute(false);
    m_out.clear();
    m_units += 1024000 / 10;
    m_mixer.Advance();
    // a (800 x 500 / 1000 = 400) and b (500) together.
    const double expected =
        16000.0 * (AttenuationToGain(VolumeToAttenuation(400)) + AttenuationToGain(VolumeToAttenuation(500))) / 65536.0;
    EXPECT_NEAR(test::PeakLevel(m_out, 2, 0, 0, OutFrames()), expected, 3);
    m_manager->Remove(a);
    EXPECT_EQ(m_manager->GetState(a), 0);
    EXPECT_EQ(m_manager->Play("missing", false, true, 1000), 0);
    // One entry has been removed by now. The new handle must still be above b, so an old handle
    // can't come to mean a different sound.
    const int c = m_manager->Play("tone", true, false, 1000);
    EXPECT_GT(c, b) << "handles are never reused";
}

}  // namespace
}  // namespace velmora
