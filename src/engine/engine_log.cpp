/*
 * Registers itself as the process's log sink and turns accepted messages into indented lines,
 * printed at once or gathered until TakePending empties them.
 */
#include "engine/engine_log.h"

namespace velmora {

CEngineLog::CEngineLog() { SetLogSink(this); }

CEngineLog::~CEngineLog() {
    // Another sink may have been installed since; that one must stay.
    if (GetLogSink() == this) SetLogSink(nullptr);
}

void CEngineLog::Write(int level, std::string_view text) {
    if (!Enabled(level)) return;
    size_t depth = m_depth ? m_depth() : 0;
    std::string line(depth * 2, ' ');
    line += text;
    line += '\n';
    if (m_mode == 1) {
        std::FILE* out = m_out ? m_out : stdout;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fflush(out);
    } else if (m_mode == 2) {
        m_pending += line;
    }
}

std::string CEngineLog::TakePending() {
    std::string out;
    out.swap(m_pending);
    return out;
}

}  // namespace velmora
