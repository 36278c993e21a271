// A progress bar on standard error for the command-line tools, shown only
// when a person watches a terminal there.
#pragma once

#include <cstdint>

namespace velmora::tools {

class CProgressBar {
public:
    explicit CProgressBar(const char* label);
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    // Redraws the bar when the whole percentage changed.
    void operator()(uint64_t done, uint64_t total);

private:
    const char* m_label;
    bool m_enabled;
    bool m_shown = false;
    int m_last = -1;
};

}  // namespace velmora::tools
