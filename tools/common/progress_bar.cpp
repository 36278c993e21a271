/*
 * Draws a one-line progress bar on standard error, deciding once, at construction, whether to draw
 * at all.
 */
#include "progress_bar.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/terminal.h"

namespace velmora::tools {

namespace {

// The bar redraws its line with \r, which a dumb terminal shows badly.
bool ShowsProgress() {
    const char* term = std::getenv("TERM");
    if (term && std::string_view(term) == "dumb") return false;
    return platform::IsStderrTerminal();
}

}  // namespace

CProgressBar::CProgressBar(const char* label) : m_label(label), m_enabled(ShowsProgress()) {}

CProgressBar::~CProgressBar() {
    // Leaves the bar's line, so that later output does not land on it.
    if (m_shown) std::fputc('\n', stderr);
}

void CProgressBar::operator()(uint64_t done, uint64_t total) {
    if (!m_enabled) return;
    // An empty job counts as complete, which also avoids dividing by zero.
    const int percent = total ? static_cast<int>(done * 100 / total) : 100;
    if (percent == m_last) return;
    m_last = percent;
    m_shown = true;
    // Of 30 cells, 50% fills 15.
    const int filled = percent * 30 / 100;
    std::fprintf(stderr, "\r%s [%.*s%.*s] %3d%%", m_label, filled, "##############################", 30 - filled,
                 "..............................", percent);
    std::fflush(stderr);
}

}  // namespace velmora::tools
