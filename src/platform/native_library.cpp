/*
 * Loads a game's library, calls one string function in it and unloads it again, all within a
 * single call. Candidates lists the paths to try, and the first that loads is used. The result is
 * copied out before the library's memory is released, so the caller holds nothing that belongs to
 * it.
 */
#include "platform/native_library.h"

#include <cctype>
#include <vector>

#include <dlfcn.h>

#include "platform/file_system.h"

namespace velmora::platform {

namespace {

std::vector<std::string> Candidates(std::string_view module, std::string_view directory) {
    // Only the game's own modules: a name that leaves the game folder finds
    // nothing. The folder is always named, so dlopen never searches the
    // system's library path.
    std::vector<std::string> out;
    if (!IsConfinedName(module)) return out;
    std::string dir = directory.empty() ? std::string(".") : std::string(directory);
    if (dir.back() != '/') dir += '/';
    const std::string name = ToSlashes(module);
    auto add = [&](const std::string& n) {
        if (StaysInside(dir + n, directory)) out.push_back(dir + n);
    };
    add(name);
    size_t slash = name.rfind('/');
    std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    // More than four characters, so a bare ".dll" with no stem is not rewritten. "sub/x.DLL" adds
    // "sub/libx.so" and "sub/x.so" after the name itself.
    if (file.size() > 4) {
        std::string ext = file.substr(file.size() - 4);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll") {
            std::string stem = file.substr(0, file.size() - 4);
            add(prefix + "lib" + stem + ".so");
            add(prefix + stem + ".so");
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> CallNativeStringFunction(std::string_view module, std::string_view function,
                                                    std::string_view argument, std::string_view directory) {
    void* handle = nullptr;
    for (const std::string& path : Candidates(module, directory)) {
        // RTLD_NOW makes a library with unresolved functions fail here, so the next candidate is
        // tried, instead of failing during the call.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
    }
    if (!handle) return std::nullopt;
    using Function = const char* (*)(const char*);
    using Deleter = void (*)(const char*);
    auto fn = reinterpret_cast<Function>(dlsym(handle, std::string(function).c_str()));
    if (!fn) {
        dlclose(handle);
        return std::nullopt;
    }
    std::string arg(argument);
    const char* result = fn(arg.c_str());
    // The copy must come before Delete and dlclose, since the text may lie in memory that either
    // of them takes away. A null result becomes an empty string, which keeps it distinct from
    // nullopt.
    std::string copy = result ? std::string(result) : std::string();
    if (auto del = reinterpret_cast<Deleter>(dlsym(handle, "Delete"))) del(result);
    dlclose(handle);
    return copy;
}

}  // namespace velmora::platform
