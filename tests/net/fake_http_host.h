// The engine as the HTTP tags see it, for tests: a variable store of its
// own, the waits and the event actions recorded.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "net/http_host.h"
#include "net/velmora_http.h"

namespace velmora::test {

class CFakeHttpHost : public IHttpHost {
public:
    std::string Where(const CScriptBlock& block) const override {
        return "test.iet(" + std::to_string(block.line) + "): ";
    }
    std::string ToUtf8(std::string_view text) const override { return std::string(text); }
    std::string FromUtf8(std::string_view text) const override { return std::string(text); }
    CVelmoraVariables& Variables() override { return variables; }
    void WaitForRequest() override { ++waits; }
    void RunEventAction(const CScriptBlock& action) override { actions.push_back(action); }
    size_t MemoryLimit() const override { return memoryLimit; }
    std::string CaFile() const override { return caFile; }

    CVelmoraVariables variables{2};
    int waits = 0;
    std::vector<CScriptBlock> actions;
    size_t memoryLimit = 1 << 20;
    std::string caFile;
};

// The HTTP helper with its tags, run as the engine runs them.
class CHttpTagRunner {
public:
    CHttpTagRunner() {
        http.Attach(host, [this](const std::string& name, TagHandler handler) { tags[name] = std::move(handler); });
    }

    // Runs the tag, then updates once per "frame" until the wait ends.
    void Run(CScriptBlock block) {
        tags.at(block.name)(block, false);
        WaitUntilDone();
    }
    void WaitUntilDone() {
        for (int frame = 0; frame < 4000 && !http.Update(); ++frame)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    CFakeHttpHost host;
    CVelmoraHttp http;
    std::map<std::string, TagHandler> tags;
};

inline CScriptBlock Tag(const std::string& name, std::map<std::string, std::string> params) {
    CScriptBlock block(name, 7);
    block.params = CTagParams::FromMap(params);
    return block;
}

}  // namespace velmora::test
