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

    void SetMode(int mode) { m_mode = mode; }
    void SetLevel(int level) { m_level = level; }
    int GetMode() const { return m_mode; }
    int GetLevel() const { return m_level; }
    // Whether a line of this level would be written.
    bool Enabled(int level) const { return m_mode != 0 && level <= m_level; }
    void SetDepthSource(std::function<size_t()> depth) { m_depth = std::move(depth); }
    // Mode 1 destination; stdout unless set (tests capture it).
    void SetOutput(std::FILE* out) { m_out = out; }

    void Write(int level, std::string_view text) override;

    // Mode 2: the text waiting for the debugger link.
    const std::string& Pending() const { return m_pending; }
    std::string TakePending();

private:
    int m_mode = 0;
    int m_level = 0;
    std::function<size_t()> m_depth;
    std::FILE* m_out = nullptr;
    std::string m_pending;
};

}  // namespace velmora
