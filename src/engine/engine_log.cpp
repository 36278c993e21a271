#include "engine/engine_log.h"

namespace velmora {

CEngineLog::CEngineLog() { SetLogSink(this); }

CEngineLog::~CEngineLog() {
    if (GetLogSink() == this) SetLogSink(nullptr);
}

void CEngineLog::Write(int level, std::string_view text) {
    if (!Enabled(level)) return;
    size_t depth = depth_ ? depth_() : 0;
    std::string line(depth * 2, ' ');
    line += text;
    line += '\n';
    if (mode_ == 1) {
        std::FILE* out = out_ ? out_ : stdout;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fflush(out);
    } else if (mode_ == 2) {
        pending_ += line;
    }
}

std::string CEngineLog::TakePending() {
    std::string out;
    out.swap(pending_);
    return out;
}

}  // namespace velmora
