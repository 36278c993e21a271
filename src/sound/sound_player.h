// A player: streams a decoder through a ring of two halves, or holds a
// one-shot sound whole, on a mixer voice.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "sound/mixer.h"
#include "sound/pcm_converter.h"
#include "sound/sound.h"

namespace velmora {

class ISoundPlayer {
public:
    using FinishHandler = std::function<void()>;

    virtual ~ISoundPlayer() = default;
    // Open(sound, wholeSound, 1000). True on failure.
    [[nodiscard]] virtual bool Open(std::shared_ptr<ISound> sound, bool wholeSound) = 0;
    virtual void Close() = 0;
    // Once per frame: refills the ring, notices the end.
    virtual void Update() = 0;
    // True on failure.
    [[nodiscard]] virtual bool Play(bool loop) = 0;
    virtual void Stop() = 0;
    // 0 stopped, 1 playing once, 2 playing in a loop.
    virtual int GetState() const = 0;
    // 0-1000.
    virtual int GetVolume() const = 0;
    virtual const FinishHandler& GetFinishHandler() const = 0;
    virtual void SetVolume(int volume) = 0;
    virtual void SetFinishHandler(FinishHandler handler) = 0;
    virtual void ClearFinishHandler() = 0;
};

class ISoundPlayerFactory {
public:
    virtual ~ISoundPlayerFactory() = default;
    virtual std::shared_ptr<ISoundPlayer> Create() = 0;
};

// Attenuation in hundredths of a decibel for a volume of 0-1000: 0 at 1000
// and above, trunc(2000 log10(v / 1000)) between, -10000 at 0 and below.
int VolumeToAttenuation(int volume);

// The player on the mixer.
class CDeviceSound : public ISoundPlayer {
public:
    explicit CDeviceSound(CMixer& mixer) : m_mixer(mixer) {}
    ~CDeviceSound() override;
    CDeviceSound(const CDeviceSound&) = delete;
    CDeviceSound& operator=(const CDeviceSound&) = delete;

    [[nodiscard]] bool Open(std::shared_ptr<ISound> sound, bool wholeSound) override {
        return Open(std::move(sound), wholeSound, 1000);
    }
    // halfMs: the length of each half of the ring. True on failure.
    [[nodiscard]] bool Open(std::shared_ptr<ISound> sound, bool wholeSound, int halfMs);
    void Close() override;
    void Update() override;
    [[nodiscard]] bool Play(bool loop) override;
    void Stop() override;
    int GetState() const override { return m_state; }
    int GetVolume() const override { return m_volume; }
    const FinishHandler& GetFinishHandler() const override { return m_finishHandler; }
    void SetVolume(int volume) override;
    void SetFinishHandler(FinishHandler handler) override { m_finishHandler = std::move(handler); }
    void ClearFinishHandler() override { m_finishHandler = nullptr; }

    // The most a one-shot sound may take in memory, in output frames.
    static constexpr int64_t kMaxWholeFrames = int64_t{1} << 26;

private:
    struct SFill {
        size_t frames = 0;
        bool failed = false;
    };
    // Appends up to `frames` output frames to out from the sound, rewinding
    // at its end when looping.
    SFill Fill(size_t frames, bool loop, std::vector<int16_t>& out);
    void Restart();
    bool PlayWhole(bool loop);
    bool PlayStream(bool loop);
    void RefillHalf(size_t at);
    void Finish();

    CMixer& m_mixer;
    std::unique_ptr<CMixerVoice> m_voice;
    std::shared_ptr<ISound> m_sound;
    CPcmConverter m_converter;
    bool m_wholeSound = false;
    size_t m_halfFrames = 0;
    int m_state = 0;
    int m_volume = 1000;
    FinishHandler m_finishHandler;
    // false: the first half is the next to refill.
    bool m_nextHalf = false;
    int m_endCountdown = 0;
    // Converted frames not yet placed, and whether the sound has run out.
    std::vector<int16_t> m_pending;
    size_t m_pendingAt = 0;
    bool m_sourceDone = false;
    std::vector<uint8_t> m_readBuffer;
    std::vector<int16_t> m_fill;
};

class CDeviceSoundFactory : public ISoundPlayerFactory {
public:
    explicit CDeviceSoundFactory(CMixer& mixer) : m_mixer(mixer) {}
    std::shared_ptr<ISoundPlayer> Create() override { return std::make_shared<CDeviceSound>(m_mixer); }

private:
    CMixer& m_mixer;
};

}  // namespace velmora
