// Engine-wide log entry point. Subsystems below the engine log through here;
// the engine installs the sink that applies the debug mode and level and adds
// the call-stack indentation.
#pragma once

#include <string_view>

namespace velmora {

class ILogSink {
public:
    virtual ~ILogSink() = default;
    // text is one UTF-8 line without the trailing newline.
    virtual void Write(int level, std::string_view text) = 0;
};

// The sink is not owned; pass nullptr to drop messages again.
void SetLogSink(ILogSink* sink);
ILogSink* GetLogSink();

// printf-style; the formatted text is cut at 10,240 bytes.
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace velmora
