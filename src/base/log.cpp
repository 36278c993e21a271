/*
 * Formats a message and hands it to the one installed sink; without a sink it returns before
 * formatting.
 */
#include "base/log.h"

#include <cstdarg>
#include <cstdio>

namespace velmora {

namespace {
ILogSink* g_sink = nullptr;
}

void SetLogSink(ILogSink* sink) { g_sink = sink; }
ILogSink* GetLogSink() { return g_sink; }

void Log(int level, const char* format, ...) {
    if (!g_sink) return;
    char buffer[10240];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the untruncated length, so a 20,000-byte message is passed on as the
    // 10,239 bytes that fit before the terminator.
    size_t len = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    g_sink->Write(level, std::string_view(buffer, len));
}

}  // namespace velmora
