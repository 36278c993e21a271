// Tags that reach outside the game: window title, browser, native calls.
#include "engine/velmora.h"
#include "platform/dynamic_variables.h"
#include "platform/native_library.h"
#include "platform/process.h"

namespace velmora {

class CSystemTags {
public:
    static void Register(CVelmora& e) {
        CTagTable& t = e.m_tags;
        t.Register("caption", [&e](CScriptBlock& b, bool) {
            if (e.m_window) e.m_window->SetCaption(e.ToUtf8(b.Get("data")));
        });
        t.Register("openbrowser", [&e](CScriptBlock& b, bool) {
            const std::string& url = b.Get("url");
            if (!url.empty()) platform::OpenWithDesktop(e.ToUtf8(url));
        });
        t.Register("callnative", [&e](CScriptBlock& b, bool) {
            std::optional<std::string> result =
                platform::CallNativeStringFunction(b.Get("module"), b.Get("method"), b.Get("param"),
                                                   CDynamicVariables::Instance().GetString("GameDataPath"));
            if (b.Has("result")) e.m_variables.SetString(b.Get("result"), result.value_or(std::string()));
        });
    }
};

void RegisterSystemTags(CVelmora& engine) { CSystemTags::Register(engine); }

}  // namespace velmora
