// Games that play sound, run headless with -audiodump: what the run played
// is read back from the dump and measured against the volumes, fades and
// timings the tags ask for. The sound files are written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "games/engine_run.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr double kAmplitude = 16000;
// Tones: "tone" 1000 Hz, "high" 1500 Hz, "short" a half-second of 500 Hz.
constexpr double kTone = 1000, kHigh = 1500, kShort = 500;
// 10 ms: a whole number of periods of every tone.
constexpr size_t kWindow = kRate / 100;
// A frame of 1/60 s in output frames.
constexpr size_t kFrame = kRate / 60;

// The linear gain of a volume of 0-1000 (the attenuation scale makes the
// level proportional to the volume).
double Gain(double volume) {
    return volume <= 0 ? 0 : std::pow(10.0, std::trunc(2000 * std::log10(volume / 1000)) / 2000);
}

// Easing 19 (in sine) and 20 (out sine) from 1 to `to` over time ms.
double EaseInSine(double t, double from, double to, double time) {
    t = std::clamp(t, 0.0, time);
    return from + (to - from) * (1 - std::cos(t / time * M_PI / 2));
}
double EaseOutSine(double t, double from, double to, double time) {
    t = std::clamp(t, 0.0, time);
    return from + (to - from) * std::sin(t / time * M_PI / 2);
}

class SoundGame : public ::testing::Test {
protected:
    // Copies tests/games/<game> and writes the sound files beside it.
    fs::path Prepare(const std::string& game) {
        const fs::path folder = m_work.Path() / game;
        fs::create_directories(folder);
        fs::copy(test::GameFolder(game), folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        auto write = [&](const char* name, size_t frames, double frequency, double phase = 0) {
            test::WriteBytes(folder / name,
                             test::Wave16(test::Sine(frames, kRate, 2, frequency, kAmplitude, phase), kRate, 2));
        };
        write("tone.wav", kRate * 2, kTone);
        write("high.wav", kRate * 2, kHigh);
        write("short.wav", kRate / 2, kShort);
        // Intro and body of one cosine: whole periods, so the body carries
        // the wave on without a step.
        write("bgm_a.wav", kRate / 2, kTone, M_PI / 2);
        write("bgm_b.wav", kRate * 3 / 4, kTone, M_PI / 2);
        return folder;
    }

    test::SEngineRun Run(const std::string& game, int frames, test::SDump& dump, const std::string& tag = "run") {
        const fs::path folder = fs::exists(m_work.Path() / game) ? m_work.Path() / game : Prepare(game);
        const fs::path wav = m_work.Path() / (game + "_" + tag + ".wav");
        test::SEngineRun run =
            test::RunEngine(folder.string(), "-frames " + std::to_string(frames) + " -audiodump '" + wav.string() + "'",
                            m_work.Path() / "save", m_work.Path(), game + "_" + tag);
        EXPECT_TRUE(test::ReadDump(wav, dump)) << run.err;
        EXPECT_EQ(dump.rate, kRate);
        EXPECT_EQ(dump.channels, 2);
        return run;
    }

    // -1 outside the dump.
    double Level(const test::SDump& dump, size_t from, double frequency, size_t count = kWindow) const {
        if (from > dump.Frames() || count > dump.Frames() - from) return -1;
        return test::ToneLevel(dump.samples, 2, 0, from, count, frequency, kRate);
    }

    // The first frame from `from` on where a tone is heard above `threshold`
    // (the start of another tone leaks into the windows around it).
    size_t Onset(const test::SDump& dump, double frequency, double threshold, size_t from = 0) const {
        for (size_t at = from; at + kWindow <= dump.Frames(); at += kWindow / 4)
            if (Level(dump, at, frequency) > threshold) return at;
        return dump.Frames();
    }

    test::CTempDir m_work{"velmora_sound_games_"};
};

TEST_F(SoundGame, GainOf500HasTheLevelOfItsAttenuation) {
    test::SDump dump;
    Run("sound_volume", 40, dump);
    const size_t start = Onset(dump, kTone, 100);
    ASSERT_LT(start + kRate / 2, dump.Frames());
    // -602 hundredths of a decibel, exact to a sample's rounding.
    EXPECT_NEAR(Level(dump, start + kRate / 10, kTone, kRate / 4), kAmplitude * Gain(500), 3);
    EXPECT_NEAR(test::PeakLevel(dump.samples, 2, 1, start + kRate / 10, kRate / 4), kAmplitude * Gain(500), 2);
}

TEST_F(SoundGame, FadeInRisesAlongEaseInSine) {
    test::SDump dump;
    Run("sound_fadein", 100, dump);
    // Volume 1 from the first sample: the music is heard, barely.
    const size_t start = Onset(dump, kTone, 5);
    ASSERT_LT(start + kRate * 3 / 2, dump.Frames());
    // The fade moves once a frame and starts within two frames of the
    // music: each window lies between the curve two frames early and two
    // frames late.
    for (int ms = 50; ms <= 1200; ms += 50) {
        SCOPED_TRACE(ms);
        const size_t at = start + static_cast<size_t>(ms) * kRate / 1000;
        const double level = Level(dump, at, kTone);
        const double t = ms + 5.0;
        EXPECT_GE(level, kAmplitude * Gain(EaseInSine(t - 45, 1, 1000, 1000)) * 0.98 - 2);
        EXPECT_LE(level, kAmplitude * Gain(EaseInSine(t + 15, 1, 1000, 1000)) * 1.02 + 2);
    }
    // Half way the in-sine curve is at 29 %, far from a straight line's 50 %.
    EXPECT_NEAR(Level(dump, start + kRate / 2, kTone) / kAmplitude, 0.29, 0.05);
}

TEST_F(SoundGame, CrossFadeSumsBothTracksAtTheirVolumes) {
    test::SDump dump;
    Run("sound_xfade", 150, dump);
    const size_t start = Onset(dump, kHigh, 5, Onset(dump, kTone, 100) + kRate / 10);
    ASSERT_LT(start + kRate * 3 / 2, dump.Frames());
    EXPECT_NEAR(Level(dump, start - kRate / 5, kTone), kAmplitude, 2);
    // The old track is removed as its fade ends.
    for (int ms = 50; ms <= 950; ms += 50) {
        SCOPED_TRACE(ms);
        const size_t at = start + static_cast<size_t>(ms) * kRate / 1000;
        const double t = ms + 5.0;
        const double high = Level(dump, at, kHigh), low = Level(dump, at, kTone);
        EXPECT_GE(high, kAmplitude * Gain(EaseOutSine(t - 45, 1, 1000, 1000)) * 0.98 - 2);
        EXPECT_LE(high, kAmplitude * Gain(EaseOutSine(t + 15, 1, 1000, 1000)) * 1.02 + 2);
        EXPECT_LE(low, kAmplitude * Gain(EaseOutSine(t - 45, 1000, 1, 1000)) * 1.02 + 2);
        EXPECT_GE(low, kAmplitude * Gain(EaseOutSine(t + 15, 1000, 1, 1000)) * 0.98 - 2);
    }
    // Once over, the old track is gone and the new one plays alone.
    EXPECT_LT(Level(dump, start + kRate * 5 / 4, kTone), 2);
    EXPECT_NEAR(Level(dump, start + kRate * 5 / 4, kHigh), kAmplitude, 2);
}

TEST_F(SoundGame, IntroRunsIntoItsLoopWithoutAGap) {
    test::SDump dump;
    Run("sound_chain", 160, dump);
    size_t start = 0;
    while (start < dump.Frames() && dump.At(start) == 0) ++start;
    // The intro (0.5 s) and two rounds of the body (0.75 s each) form one
    // unbroken cosine, sample for sample.
    const size_t length = kRate / 2 + 2 * (kRate * 3 / 4);
    ASSERT_LE(start + length, dump.Frames());
    const std::vector<int16_t> wave = test::Sine(kRate * 3 / 4, kRate, 1, kTone, kAmplitude, M_PI / 2);
    for (size_t i = 0; i < length; ++i)
        ASSERT_EQ(dump.At(start + i), wave[i % wave.size()]) << "frame " << i << " after the start";
}

TEST_F(SoundGame, MuteSilencesUntilLifted) {
    test::SDump dump;
    Run("sound_mute", 80, dump);
    // Muted from 0.1 s to 0.6 s; the master switch follows within a frame.
    EXPECT_EQ(test::PeakLevel(dump.samples, 2, 0, 0, kRate * 6 / 10), 0);
    const size_t start = Onset(dump, kTone, 100);
    EXPECT_LE(start, kRate * 7 / 10);
    EXPECT_NEAR(Level(dump, start + kRate / 5, kTone), kAmplitude, 2);
}

TEST_F(SoundGame, WaitForAnEffectEndsAsItEndsAndItsFinishActionRunsOnce) {
    test::SDump dump;
    test::SEngineRun run = Run("sound_finish", 90, dump);
    EXPECT_TRUE(test::HasVar(run.vars, "f.finished", "1")) << run.vars;
    const size_t start = Onset(dump, kShort, 100);
    size_t end = start;
    while (end + kWindow <= dump.Frames() && Level(dump, end, kShort) > 100) end += kWindow;
    const size_t marker = Onset(dump, kHigh, 100, start + kWindow * 2);
    ASSERT_LT(marker, dump.Frames());
    // The effect is half a second long; the marker follows within a frame.
    EXPECT_NEAR(static_cast<double>(end - start), kRate / 2.0, kWindow * 2);
    EXPECT_LE(marker, start + kRate / 2 + kFrame + kWindow);
    EXPECT_GE(marker + kWindow, start + kRate / 2);
}

TEST_F(SoundGame, EffectGainFollowsItsVariableAndSkippedEffectsStaySilent) {
    test::SDump dump;
    test::SEngineRun run = Run("sound_gain", 45, dump);
    for (const auto& [name, value] : {std::pair{"f.info.playing", "1"},
                                      {"f.info.gain", "1000"},
                                      {"f.all.playing", "0"},
                                      {"f.all.size", "1"},
                                      {"f.all.0.id", "se1"},
                                      {"f.all.0.gain", "1000"}})
        EXPECT_TRUE(test::HasVar(run.vars, name, value)) << name << " in " << run.vars;
    const size_t start = Onset(dump, kTone, 100);
    EXPECT_NEAR(Level(dump, start + kRate / 10, kTone), kAmplitude, 2);
    EXPECT_NEAR(Level(dump, start + kRate / 2, kTone), kAmplitude * Gain(300), 2);
    EXPECT_LT(Level(dump, start + kRate / 10, kShort), 2);
}

TEST_F(SoundGame, LoadedGamePlaysItsMusicAndLoopingEffectsAgain) {
    test::SDump first, second;
    Run("sound_save", 60, first, "first");
    ASSERT_TRUE(fs::exists(m_work.Path() / "save" / "slot.dat"));
    Run("sound_save", 30, second, "second");
    const size_t start = Onset(second, kTone, 100);
    ASSERT_LT(start + kRate / 4, second.Frames());
    EXPECT_NEAR(Level(second, start + kRate / 10, kTone), kAmplitude * Gain(600), 2);
    EXPECT_NEAR(Level(second, start + kRate / 10, kHigh), kAmplitude, 2);
    // The one-shot effect is not brought back.
    EXPECT_LT(Level(second, start + kRate / 10, kShort), 2);
}

}  // namespace
}  // namespace velmora
