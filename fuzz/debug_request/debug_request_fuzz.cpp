// Hostile bytes on a debug server connection: the first byte chooses where
// the reads are cut, the rest is the stream. Every request must be answered
// or the connection closed, with no request beyond the size limits kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "net/http_actor.h"

using namespace velmora;

namespace {

class CFuzzActor : public CHttpActor {
public:
    CFuzzActor() : CHttpActor(-1, "127.0.0.1") {}
    size_t requests = 0;

protected:
    void OnGet(const std::string& uri) override {
        if (uri.size() > kMaxHead) std::abort();
        ++requests;
        SendResponse("200", uri, false);
    }
    void OnPost(const std::string& uri, std::string_view body) override {
        if (uri.size() > kMaxHead || body.size() > kMaxRequest) std::abort();
        ++requests;
        SendResponse("200", body, false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = data[0] == 0 ? 1 : data[0];
    const std::span<const char> stream(reinterpret_cast<const char*>(data + 1), size - 1);
    CFuzzActor actor;
    for (size_t at = 0; at < stream.size(); at += step) {
        if (actor.OnReceive(stream.subspan(at, std::min(step, stream.size() - at)))) break;
    }
    // One response per request, nothing else.
    if (actor.Output().size() != actor.requests) std::abort();
    return 0;
}
