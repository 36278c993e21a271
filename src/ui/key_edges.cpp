#include "ui/key_edges.h"

#include "platform/key_state.h"

namespace velmora {

namespace {
// About half a second before a held key repeats, then 20 times a second.
constexpr int kRepeatDelay = 30;
constexpr int kRepeatEvery = 3;
}  // namespace

void CKeyEdges::Update() {
    for (int code = 0; code < 256; ++code) {
        int& held = m_held[size_t(code)];
        held = platform::IsKeyDown(code) ? (held < kRepeatDelay * 2 ? held + 1 : kRepeatDelay + 1) : 0;
    }
}

bool CKeyEdges::IsRepeated(int code) const {
    if (!Valid(code)) return false;
    const int held = m_held[size_t(code)];
    return held == 1 || (held > kRepeatDelay && (held - kRepeatDelay) % kRepeatEvery == 0);
}

}  // namespace velmora
