#include "gl_test_support.h"

#include <string>

namespace velmora::test {

std::shared_ptr<CGlRenderer> SharedGlRenderer(std::string* reason, bool copyTarget) {
    struct CHolder {
        std::shared_ptr<CGlRenderer> renderer;
        std::string error;
    };
    // Deliberately immortal, see the header.
    static auto make = [](bool copy) {
        auto* h = new CHolder;
        auto renderer = std::make_shared<CGlRenderer>(
            CGlRenderer::SOptions{.hiddenWindow = true, .copyTarget = copy, .allowSoftwareRasterizer = true});
        CHeadlessWindow window(kGlScreenWidth, kGlScreenHeight);
        if (renderer->Init(&window))
            h->error = renderer->GetLastError();
        else
            h->renderer = renderer;
        return h;
    };
    auto pick = [reason](const CHolder& holder) {
        if (reason) *reason = holder.error;
        return holder.renderer;
    };
    static CHolder& barrier = *make(false);
    if (!copyTarget) return pick(barrier);
    // Made only when asked for, so programs that never copy keep one context.
    static CHolder& copying = *make(true);
    return pick(copying);
}

}  // namespace velmora::test

// What the driver keeps for the life of the process is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libEGL_mesa\nleak:_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi\n"
           "leak:libSDL2\n";
}
