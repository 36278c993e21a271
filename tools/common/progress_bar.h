// A one-line progress bar on stderr for the tools' long runs; only on a
// terminal that can redraw its line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal.h"

namespace velmora::tools {

// The bar redraws its line with \r, which a dumb terminal shows badly.
inline bool ShowsProgress() {
    const char* term = std::getenv("TERM");
    if (term && std::string(term) == "dumb") return false;
    return platform::IsStderrTerminal();
}

class CProgressBar {
public:
    explicit CProgressBar(const char* label) : m_label(label), m_enabled(ShowsProgress()) {}
    ~CProgressBar() {
        if (m_shown) std::fputc('\n', stderr);
    }
    void operator()(uint64_t done, uint64_t total) {
        if (!m_enabled) return;
        const int percent = total ? static_cast<int>(done * 100 / total) : 100;
        if (percent == m_last) return;
        m_last = percent;
        m_shown = true;
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r%s [%.*s%.*s] %3d%%", m_label, filled, "##############################", 30 - filled,
                     "..............................", percent);
        std::fflush(stderr);
    }

private:
    const char* m_label;
    bool m_enabled;
    bool m_shown = false;
    int m_last = -1;
};

}  // namespace velmora::tools
