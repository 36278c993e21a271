// Text tags against the current message layer, enough to print and break
// pages until the message layers bring their own handlers.
#include "engine/register_tags.h"
#include "engine/velmora.h"

namespace velmora {

void RegisterMessageTags(CVelmora& engine) {
    CTagTable& t = engine.Tags();
    t.Register("print", [&engine](CScriptBlock& b, bool) {
        if (IMessageLayer* layer = engine.Stage().CurrentMessageLayer()) layer->AddText(b.Get("data"));
    });
    t.Register("rt", [&engine](CScriptBlock&, bool) {
        if (IMessageLayer* layer = engine.Stage().CurrentMessageLayer()) layer->NewLine();
    });
    t.Register("rp", [&engine](CScriptBlock&, bool) {
        if (IMessageLayer* layer = engine.Stage().CurrentMessageLayer()) layer->ClearPage();
    });
}

}  // namespace velmora
