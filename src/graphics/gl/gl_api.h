// The OpenGL 3.3 core entry points the renderer uses, resolved at run time
// through the context's loader so nothing links against a particular driver.
#pragma once

#include <functional>

#include <GL/glcorearb.h>

namespace velmora {

// Holds the table of required OpenGL functions and the object that carries their pointers. The
// table is expanded twice with different macros for X: once in CGlApi to declare a member for each
// row, and once in Load to fill that member by name. A new row therefore gives both the member and
// its lookup, and also makes the function mandatory, because Load fails if any row resolves to
// null. Names are written without the gl prefix, which Load puts back.
#define VELMORA_GL_FUNCTIONS(X)                                \
    X(PFNGLGETSTRINGPROC, GetString)                           \
    X(PFNGLGETSTRINGIPROC, GetStringi)                         \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                       \
    X(PFNGLVIEWPORTPROC, Viewport)                             \
    X(PFNGLCLEARCOLORPROC, ClearColor)                         \
    X(PFNGLCLEARPROC, Clear)                                   \
    X(PFNGLDISABLEPROC, Disable)                               \
    X(PFNGLFINISHPROC, Finish)                                 \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                       \
    X(PFNGLREADPIXELSPROC, ReadPixels)                         \
    X(PFNGLGENTEXTURESPROC, GenTextures)                       \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                 \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                       \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                   \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                         \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                   \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                   \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)           \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)         \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)               \
    X(PFNGLCREATESHADERPROC, CreateShader)                     \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                     \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                   \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                       \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)             \
    X(PFNGLDELETESHADERPROC, DeleteShader)                     \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                   \
    X(PFNGLATTACHSHADERPROC, AttachShader)                     \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                       \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)           \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                   \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)         \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                           \
    X(PFNGLUNIFORM2IPROC, Uniform2i)                           \
    X(PFNGLUNIFORM4IPROC, Uniform4i)                           \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                           \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                           \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)               \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)               \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)         \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)

// Calls go through the members, so Load must have returned false before the object is used. Load
// itself queries the version and, where needed, the extensions through the pointers it has just
// resolved, so the context has to be current by then. On failure the members that did resolve keep
// their values, so a non-null member does not prove that loading succeeded.
class CGlApi {
public:
    using Resolver = std::function<void*(const char*)>;

    // Resolves every entry point; true on failure (one is missing). The
    // optional texture barrier is looked up too and may stay null.
    bool Load(const Resolver& resolve);

// The row for Clear becomes the member PFNGLCLEARPROC Clear, null until Load stores the result for
// "glClear" in it.
#define VELMORA_GL_DECLARE(type, name) type name = nullptr;
    // Rows are separated by white space alone, so the macro passed in has to bring its own
    // semicolon. TextureBarrier stays out of the table because its absence must not make Load
    // fail; test it for null before calling.
    VELMORA_GL_FUNCTIONS(VELMORA_GL_DECLARE)
#undef VELMORA_GL_DECLARE

    // glTextureBarrier (4.5 or ARB_texture_barrier) or glTextureBarrierNV.
    PFNGLTEXTUREBARRIERPROC TextureBarrier = nullptr;  // NOLINT(readability-identifier-naming): as GL names it
};

}  // namespace velmora
