// Tags that reach outside the game: window title, browser, native calls.
#include "engine/register_tags.h"
#include "engine/velmora.h"
#include "platform/dynamic_variables.h"
#include "platform/native_library.h"
#include "platform/process.h"

namespace velmora {

// The handlers capture the engine by reference, which holds because they are stored in that
// engine's own tag table.
void RegisterSystemTags(CVelmora& e) {
    CTagTable& t = e.Tags();
    t.Register("caption", [&e](CScriptBlock& b, bool) {
        // The window is null in runs without one, and the tag then does nothing.
        if (e.Window()) e.Window()->SetCaption(e.ToUtf8(b.Get("data")));
    });
    t.Register("openbrowser", [&e](CScriptBlock& b, bool) {
        const std::string url(b.Get("url"));
        if (!url.empty()) platform::OpenWithDesktop(e.ToUtf8(url));
    });
    t.Register("callnative", [&e](CScriptBlock& b, bool) {
        std::optional<std::string> result = platform::CallNativeStringFunction(
            b.Get("module"), b.Get("method"), b.Get("param"), CDynamicVariables::Instance().GetString("GameDataPath"));
        // A call without a result stores an empty string, so the variable does not keep the value
        // of an earlier call.
        if (b.Has("result")) e.Variables().SetString(b.Get("result"), result.value_or(std::string()));
    });
}

}  // namespace velmora
