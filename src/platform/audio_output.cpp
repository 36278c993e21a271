/*
 * Renders sound without a card, at the pace of a clock. Start notes the clock's time, and each
 * Advance pulls the frames that have fallen due since then from the render callback and passes
 * them to the sink, if there is one.
 */
#include "platform/audio_output.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora::platform {

namespace {

class CNullAudioOutput final : public IAudioOutput {
public:
    CNullAudioOutput(int rate, AudioClock clock, AudioSink sink)
        : m_rate(rate), m_clock(std::move(clock)), m_sink(std::move(sink)) {}

    int Rate() const override { return m_rate; }
    bool IsNull() const override { return true; }

    void Start(AudioRender render, void* user) override {
        m_render = render;
        m_user = user;
        m_start = m_clock();
        m_rendered = 0;
    }

    void Advance() override {
        if (!m_render) return;
        const uint64_t now = m_clock();
        // The difference below is unsigned, so a clock behind the start would wrap to a huge frame
        // count.
        if (now < m_start) return;
        // Frame-exact: the frames due are counted from the start, never
        // summed per call, so no rounding accumulates.
        const uint64_t due = (now - m_start) * static_cast<uint64_t>(m_rate) / 1024000u;
        while (m_rendered < due) {
            // With 2000 frames due, the callback gets 1024 and then 976, never more than m_block
            // holds.
            const int frames = static_cast<int>(std::min<uint64_t>(due - m_rendered, kBlockFrames));
            m_render(m_user, m_block.data(), frames);
            if (m_sink) m_sink(std::span<const int16_t>(m_block.data(), static_cast<size_t>(frames) * 2));
            m_rendered += static_cast<uint64_t>(frames);
        }
    }

private:
    static constexpr int kBlockFrames = 1024;
    int m_rate;
    AudioClock m_clock;
    AudioSink m_sink;
    AudioRender m_render = nullptr;
    void* m_user = nullptr;
    uint64_t m_start = 0;
    uint64_t m_rendered = 0;
    std::array<int16_t, kBlockFrames * 2> m_block{};
};

}  // namespace

std::unique_ptr<IAudioOutput> CreateNullAudioOutput(int rate, AudioClock clock, AudioSink sink) {
    return std::make_unique<CNullAudioOutput>(rate, std::move(clock), std::move(sink));
}

}  // namespace velmora::platform
