// The engine's log sink: drops lines above the debug level, indents by the
// call depth, and writes to stdout (mode 1) or keeps the text for the
// debugger link (mode 2).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "base/log.h"

namespace velmora {

class CEngineLog : public ILogSink {
public:
    CEngineLog();
    ~CEngineLog() override;
    CEngineLog(const CEngineLog&) = delete;
    CEngineLog& operator=(const CEngineLog&) = delete;

    void SetMode(int mode) { mode_ = mode; }
    void SetLevel(int level) { level_ = level; }
    int GetMode() const { return mode_; }
    int GetLevel() const { return level_; }
    // Whether a line of this level would be written.
    bool Enabled(int level) const { return mode_ != 0 && level <= level_; }
    void SetDepthSource(std::function<size_t()> depth) { depth_ = std::move(depth); }
    // Mode 1 destination; stdout unless set (tests capture it).
    void SetOutput(std::FILE* out) { out_ = out; }

    void Write(int level, std::string_view text) override;

    // Mode 2: the text waiting for the debugger link.
    const std::string& Pending() const { return pending_; }
    std::string TakePending();

private:
    int mode_ = 0;
    int level_ = 0;
    std::function<size_t()> depth_;
    std::FILE* out_ = nullptr;
    std::string pending_;
};

}  // namespace velmora
