// An engine started on a bench game folder and run through its first frame;
// the bench then moves it on one frame at a time.
#pragma once

#include <cstdint>
#include <string>

#include "common/bench_game_dir.h"
#include "engine/velmora.h"

namespace velmora::bench {

class CBenchEngine {
public:
    CBenchEngine(const std::string& name, const std::string& mainScript) : m_dir(name, mainScript) {
        m_failed = m_engine.Init();
        if (!m_failed) m_engine.Update(m_now);
    }
    CBenchEngine(const CBenchEngine&) = delete;
    CBenchEngine& operator=(const CBenchEngine&) = delete;

    // True when the boot script did not load.
    bool Failed() const { return m_failed; }
    CVelmora& Engine() { return m_engine; }
    // One frame of 16 ms.
    void Frame() { m_engine.Update(m_now += 16); }

private:
    // The folder outlives the engine that reads it.
    CBenchGameDir m_dir;
    CVelmora m_engine{nullptr};
    uint32_t m_now = 16;
    bool m_failed = true;
};

}  // namespace velmora::bench
