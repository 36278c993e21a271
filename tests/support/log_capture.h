// Catches what the code under test logs, for as long as it lives. Each line
// is kept as "level text".
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"

namespace velmora::test {

class CLogCapture : public ILogSink {
public:
    CLogCapture() { SetLogSink(this); }
    ~CLogCapture() override {
        if (GetLogSink() == this) SetLogSink(nullptr);
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    void Write(int level, std::string_view text) override { lines.push_back(Line(level, text)); }
    bool Has(int level, std::string_view text) const {
        return std::ranges::find(lines, Line(level, text)) != lines.end();
    }

    std::vector<std::string> lines;

private:
    static std::string Line(int level, std::string_view text) {
        return std::to_string(level) + " " + std::string(text);
    }
};

}  // namespace velmora::test
