// WAVE and Ogg Vorbis decoding, the loaders' name rules, the "_a" -> "_b"
// chain, and hostile files that must fail cleanly.
#include <gtest/gtest.h>

#include <numeric>

#include "sound/sound_loader.h"
#include "support/ogg_encode.h"
#include "support/sound_files.h"
#include "support/temp_current_dir.h"

namespace velmora {
namespace {

using test::SWaveHeader;

// Drains a sound from its current position through a 3000-byte buffer. A read that doesn't fill
// the buffer counts as the end, so a sound has to fill each buffer as long as it has data left,
// even across the joint of a chain. With an intro of 400 bytes and a loop of 600, the first call
// must return all 1000, because no second call follows.
std::vector<uint8_t> ReadAll(ISound& sound) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(3000);
    for (;;) {
        const int n = sound.Read(buffer);
        // Zero is the normal end and a negative value a lost decoder; both end the loop and keep
        // the bytes read so far.
        if (n <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        if (static_cast<size_t>(n) < buffer.size()) break;
    }
    return out;
}

// Joins little-endian byte pairs into 16-bit samples: 0x34, 0x12 becomes 0x1234, and 0xFF, 0xFF
// becomes 65535, which the cast turns into -1. An odd last byte is dropped by the division.
std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(bytes[i * 2] | bytes[i * 2 + 1] << 8);
    return samples;
}

// Each test gets its own temporary current directory. Files are written there by full path and
// loaded by bare name, so a test sees just the files it wrote itself.
class SoundFiles : public ::testing::Test {
protected:
    // The Vorbis loader goes in ahead of the wave loader. NameWithoutExtensionFindsOggBeforeWave
    // expects this order of preference when a name has no extension.
    std::shared_ptr<CSoundLoaders> Loaders() {
        auto files = std::make_shared<CFileFactory>();
        auto loaders = std::make_shared<CSoundLoaders>(files);
        loaders->AddLoader(std::make_shared<CVorbisLoader>(files));
        loaders->AddLoader(std::make_shared<CWaveLoader>(files));
        return loaders;
    }
    void Write(const std::string& name, std::span<const uint8_t> bytes) {
        test::WriteBytes(m_dir.Path() / name, bytes);
    }
    // LoadFile returns a true value on failure, which becomes a null pointer here, so tests can
    // write EXPECT_FALSE(Load(...)). Each call builds new loaders, so a file rewritten under the
    // same name is not hidden by loader state from an earlier call.
    std::shared_ptr<ISound> Load(const std::string& name) {
        std::shared_ptr<ISound> sound;
        if (Loaders()->LoadFile(sound, name)) return nullptr;
        return sound;
    }

    test::CTempCurrentDir m_dir{"velmora_sound_"};
};

TEST_F(SoundFiles, WaveOfEachFormatDecodesToItsBytes) {
    struct SCase {
        int rate, channels, bits;
    };
    // The cases mix rates, channel counts and both sample widths, so a value fixed in the decoder,
    // or two fields swapped, fails in at least one of them.
    for (const SCase c : {SCase{48000, 2, 16}, SCase{44100, 1, 16}, SCase{22050, 1, 8}, SCase{22050, 2, 8}}) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels) + "/" + std::to_string(c.bits));
        // Bytes per frame times 5000 frames: stereo 16-bit gives 2 * 16 / 8 = 4, so 20000 bytes,
        // and mono 8-bit gives 5000. Either needs several 3000-byte reads.
        std::vector<uint8_t> data(static_cast<size_t>(c.channels * c.bits / 8) * 5000);
        // The bytes count up from 7 and wrap after 255. The pattern repeats every 256 bytes and
        // 3000 is no multiple of that, so a skipped or repeated buffer shows up in the comparison.
        std::iota(data.begin(), data.end(), uint8_t{7});
        SWaveHeader h;
        h.rate = static_cast<uint32_t>(c.rate);
        h.channels = static_cast<uint16_t>(c.channels);
        h.bits = static_cast<uint16_t>(c.bits);
        Write("tone.wav", test::WaveBytes(h, data));
        auto sound = Load("tone.wav");
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->GetSampleRate(), c.rate);
        EXPECT_EQ(sound->GetChannels(), c.channels);
        EXPECT_EQ(sound->GetBitsPerSample(), c.bits);
        EXPECT_EQ(sound->GetDataSize(), static_cast<int64_t>(data.size()));
        EXPECT_EQ(ReadAll(*sound), data);
        // Rewind has to lead back to the first data byte, not to the start of the file, or the
        // header would come out as sound.
        sound->Rewind();
        EXPECT_EQ(ReadAll(*sound), data);
    }
}

TEST_F(SoundFiles, OddChunksBeforeTheDataArePaddedAndSkipped) {
    // The chunk states a size of 3 but takes up 4 bytes, since RIFF pads odd chunks to an even
    // length without counting the pad. A reader that moves on by 3 would look for the next chunk
    // id one byte too early.
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    Write("odd.wav", test::WaveBytes(SWaveHeader{}, data, list));
    auto sound = Load("odd.wav");
    ASSERT_TRUE(sound);
    EXPECT_EQ(ReadAll(*sound), data);
}

TEST_F(SoundFiles, HostileWavesDoNotOpen) {
    const std::vector<uint8_t> data(4000, 1);
    // The size bytes are little-endian for 4294967280. Adding just 16 to that in 32 bits wraps to
    // 0, and read as a signed number it is -16, so the bounds check must work in a wider type.
    const std::vector<uint8_t> hugeChunk = {'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF};
    struct SCase {
        const char* label;
        SWaveHeader header;
        std::vector<uint8_t> extra;
    };
    // Starts from the default header and applies one change, so that a case is refused for the
    // reason in its label and not for some other field.
    auto with = [](auto change) {
        SWaveHeader h;
        change(h);
        return h;
    };
    // The data size 0x7FFFFFF0 is still positive as a signed 32-bit number, so a sign check would
    // let it through; it has to be compared with the 4000 bytes really there.
    const SCase cases[] = {
        {"stereo 16-bit with block align 3",
         with([](SWaveHeader& h) {
             h.rate = 44100;
             // Two channels of 16 bits make a 4-byte frame, so a block align of 3 contradicts the
             // other fields.
             h.blockAlign = 3;
         }),
         {}},
        {"zero block align", SWaveHeader{}, {}},
        {"float format", with([](SWaveHeader& h) { h.formatTag = 3; }), {}},
        {"six channels", with([](SWaveHeader& h) { h.channels = 6; }), {}},
        {"no channels", with([](SWaveHeader& h) { h.channels = 0; }), {}},
        {"24 bits", with([](SWaveHeader& h) { h.bits = 24; }), {}},
        {"rate 0", with([](SWaveHeader& h) { h.rate = 0; }), {}},
        {"rate of a billion", with([](SWaveHeader& h) { h.rate = 1000000000; }), {}},
        {"byte rate that lies", with([](SWaveHeader& h) { h.bytesPerSecond = 1234; }), {}},
        {"data chunk past the end", with([](SWaveHeader& h) { h.dataSize = 0x7FFFFFF0; }), {}},
        {"chunk size past the end", SWaveHeader{}, hugeChunk},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        // In a plain wave header the block align sits at offset 32: 12 bytes of RIFF header, 8 of
        // chunk header, then 12 of format fields. The patch relies on its case having no extra
        // chunk.
        std::vector<uint8_t> bytes = test::WaveBytes(c.header, data, c.extra);
        // "Zero block align" needs the field itself zeroed.
        if (std::string(c.label) == "zero block align") bytes[32] = bytes[33] = 0;
        Write("bad.wav", bytes);
        EXPECT_FALSE(Load("bad.wav"));
    }
    // Cut anywhere inside the header.
    const std::vector<uint8_t> good = test::WaveBytes(SWaveHeader{}, data);
    // The cuts lie on and just before the borders of the 44-byte header: an empty file, a lone
    // RIFF tag, one byte short of the RIFF header and exactly after it, the format chunk without
    // its body and one byte short of its end, and one byte before the data.
    for (size_t cut : {0u, 4u, 11u, 12u, 20u, 35u, 43u}) {
        SCOPED_TRACE(cut);
        Write("cut.wav", std::span(good).first(cut));
        EXPECT_FALSE(Load("cut.wav"));
    }
}

TEST_F(SoundFiles, IntroChainsIntoItsLoopAndRewindRepeatsTheLoop) {
    // Different fill values make the joint visible: the result must be 400 ones followed by 600
    // twos.
    const std::vector<uint8_t> intro(400, 1), body(600, 2);
    Write("bgm_a.wav", test::WaveBytes(SWaveHeader{}, intro));
    Write("bgm_b.wav", test::WaveBytes(SWaveHeader{}, body));
    // Just the intro is named; the loader finds bgm_b.wav by itself through the chained name.
    auto sound = Load("bgm_a.wav");
    ASSERT_TRUE(sound);
    std::vector<uint8_t> expected = intro;
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(ReadAll(*sound), expected);
    // By now reading has moved on to the loop, and Rewind stays there. This is what lets music
    // play its intro once and then repeat the body.
    sound->Rewind();
    EXPECT_EQ(ReadAll(*sound), body);
}

TEST_F(SoundFiles, LoopOfAnotherFormatIsNotChained) {
    const std::vector<uint8_t> intro(400, 1), body(600, 2);
    Write("bgm_a.wav", test::WaveBytes(SWaveHeader{}, intro));
    SWaveHeader mono;
    // The channel count alone differs. Chaining would change the meaning of the bytes in
    // mid-stream, as the sound reports one format for its whole length, so the intro must end by
    // itself.
    mono.channels = 1;
    Write("bgm_b.wav", test::WaveBytes(mono, body));
    auto sound = Load("bgm_a.wav");
    ASSERT_TRUE(sound);
    EXPECT_EQ(ReadAll(*sound), intro);
}

// The "_a" counts only at the end of the base name, right before the extension if there is one.
// One inside a directory name is ignored, and a "_b" name leads no further, so chains have at most
// two parts.
TEST(SoundNames, ChainedName) {
    EXPECT_EQ(ChainedSoundName("bgm_a.ogg"), "bgm_b.ogg");
    EXPECT_EQ(ChainedSoundName("sound\\bgm_a.wav"), "sound\\bgm_b.wav");
    EXPECT_EQ(ChainedSoundName("bgm_a"), "bgm_b");
    EXPECT_EQ(ChainedSoundName("d_a.x\\bgm.ogg"), "");
    EXPECT_EQ(ChainedSoundName("bgm_b.ogg"), "");
    EXPECT_EQ(ChainedSoundName("_a.ogg"), "_b.ogg");
    EXPECT_EQ(ChainedSoundName("a.ogg"), "");
}

TEST_F(SoundFiles, VorbisToneDecodesAtItsFrequencyAndLevel) {
    struct SCase {
        int rate, channels;
        double frequency, amplitude;
    };
    for (const SCase c : {SCase{44100, 2, 441.0, 10000}, SCase{22050, 1, 1000.0, 6000}}) {
        SCOPED_TRACE(c.rate);
        // One second of sound.
        const size_t frames = static_cast<size_t>(c.rate);
        const auto tone = test::Sine(frames, c.rate, c.channels, c.frequency, c.amplitude);
        Write("tone.ogg", test::EncodeOgg(tone, c.rate, c.channels));
        auto sound = Load("tone.ogg");
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->GetSampleRate(), c.rate);
        EXPECT_EQ(sound->GetChannels(), c.channels);
        EXPECT_EQ(sound->GetBitsPerSample(), 16);
        // Vorbis stores no sample width; the decoder delivers 16 bits. The stereo case gives 44100
        // * 2 * 2 = 176400 bytes.
        EXPECT_EQ(sound->GetDataSize(), static_cast<int64_t>(frames) * c.channels * 2);
        const std::vector<int16_t> decoded = AsSamples(ReadAll(*sound));
        ASSERT_EQ(decoded.size(), frames * static_cast<size_t>(c.channels));
        // A stretch away from the edges, a whole number of periods long.
        const size_t from = frames / 4, count = static_cast<size_t>(c.rate / c.frequency * 100);
        for (int ch = 0; ch < c.channels; ++ch) {
            // The codec is lossy, so the level is compared and not the samples: for an amplitude
            // of 10000, anything from 9700 to 10300 passes.
            EXPECT_NEAR(test::ToneLevel(decoded, c.channels, ch, from, count, c.frequency, c.rate), c.amplitude,
                        c.amplitude * 0.03);
            // At 1.5 times the frequency the same stretch holds 150 whole periods, so a pure tone
            // contributes nothing here. What is measured is noise or distortion.
            EXPECT_LT(test::ToneLevel(decoded, c.channels, ch, from, count, c.frequency * 1.5, c.rate),
                      c.amplitude * 0.02);
        }
    }
}

TEST_F(SoundFiles, VorbisIntroChainsIntoItsLoop) {
    const auto intro = test::Sine(4410, 44100, 1, 441, 8000);
    const auto body = test::Sine(8820, 44100, 1, 441, 8000);
    Write("v_a.ogg", test::EncodeOgg(intro, 44100, 1));
    Write("v_b.ogg", test::EncodeOgg(body, 44100, 1));
    auto sound = Load("v_a.ogg");
    ASSERT_TRUE(sound);
    // 4410 + 8820 samples of 2 bytes make 26460. The joint at byte 8820 falls inside the third
    // 3000-byte read, so that read must be topped up from the loop.
    EXPECT_EQ(ReadAll(*sound).size(), (intro.size() + body.size()) * 2);
    sound->Rewind();
    EXPECT_EQ(ReadAll(*sound).size(), body.size() * 2);
}

TEST_F(SoundFiles, NameWithoutExtensionFindsOggBeforeWave) {
    // The two files differ in their sample rate, which tells which one was opened: 8000 for the
    // wave, 16000 for the Ogg file.
    SWaveHeader h;
    h.rate = 8000;
    Write("x.wav", test::WaveBytes(h, std::vector<uint8_t>(400, 0)));
    auto sound = Load("x");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetSampleRate(), 8000);
    Write("x.ogg", test::EncodeOgg(test::Sine(4000, 16000, 1, 500, 1000), 16000, 1));
    sound = Load("x");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetSampleRate(), 16000);
    EXPECT_FALSE(Load("missing"));
}

TEST_F(SoundFiles, HostileOggFilesFailOrEndCleanly) {
    // Shows that the encoder does produce three-channel data, so the refusal below can't come from
    // an empty file.
    EXPECT_TRUE(test::EncodeOgg(test::Sine(100, 44100, 3, 441, 1000), 44100, 3).size() > 0);
    Write("three.ogg", test::EncodeOgg(test::Sine(4410, 44100, 3, 441, 1000), 44100, 3));
    EXPECT_FALSE(Load("three.ogg")) << "more than two channels";
    Write("junk.ogg", std::vector<uint8_t>(5000, 0x4F));
    EXPECT_FALSE(Load("junk.ogg"));
    const std::vector<uint8_t> good = test::EncodeOgg(test::Sine(44100, 44100, 2, 441, 9000), 44100, 2);
    // An Ogg page header has 27 fixed bytes, so the second cut ends right before its segment
    // table. The later cuts end further into the stream.
    for (size_t cut : {size_t{0}, size_t{27}, size_t{200}, good.size() / 2}) {
        SCOPED_TRACE(cut);
        Write("cut.ogg", std::span(good).first(cut));
        // A cut file may open or not; both are accepted. What counts is that ReadAll returns,
        // which needs the sound to report an end or an error.
        if (auto sound = Load("cut.ogg")) ReadAll(*sound);
    }
    // Damaged audio pages: whatever opens decodes to an end.
    std::vector<uint8_t> damaged = good;
    // XOR with a nonzero value changes each byte it hits. The first third stays intact, so the
    // damage starts some way into the stream.
    for (size_t i = good.size() / 3; i < good.size(); i += 97) damaged[i] ^= 0x5A;
    Write("damaged.ogg", damaged);
    if (auto sound = Load("damaged.ogg")) {
        // The undamaged sound has 44100 * 4 = 176400 bytes. Twice that is allowed, which still
        // catches a decoder that goes on without end.
        EXPECT_LE(ReadAll(*sound).size(), size_t{44100 * 4 * 2});
    }
}

}  // namespace
}  // namespace velmora
