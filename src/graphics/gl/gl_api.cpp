#include "graphics/gl/gl_api.h"

#include <string_view>

namespace velmora {

namespace {

bool HasExtension(const CGlApi& gl, std::string_view wanted) {
    GLint count = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && wanted == name) return true;
    }
    return false;
}

}  // namespace

bool CGlApi::Load(const Resolver& resolve) {
    bool missing = false;
#define VELMORA_GL_RESOLVE(type, name)                  \
    name = reinterpret_cast<type>(resolve("gl" #name)); \
    if (name == nullptr) missing = true;
    VELMORA_GL_FUNCTIONS(VELMORA_GL_RESOLVE)
#undef VELMORA_GL_RESOLVE
    if (missing) return true;

    // A loader may hand out pointers for functions the driver lacks, so the
    // barrier is only trusted when the version or an extension promises it.
    GLint major = 0, minor = 0;
    GetIntegerv(GL_MAJOR_VERSION, &major);
    GetIntegerv(GL_MINOR_VERSION, &minor);
    TextureBarrier = nullptr;
    if (major > 4 || (major == 4 && minor >= 5) || HasExtension(*this, "GL_ARB_texture_barrier"))
        TextureBarrier = reinterpret_cast<PFNGLTEXTUREBARRIERPROC>(resolve("glTextureBarrier"));
    if (TextureBarrier == nullptr && HasExtension(*this, "GL_NV_texture_barrier"))
        TextureBarrier = reinterpret_cast<PFNGLTEXTUREBARRIERPROC>(resolve("glTextureBarrierNV"));
    return false;
}

}  // namespace velmora
