// pluto.unpersist on hostile strings. The fuzzer's bytes are the payload of
// a pluto string; the magic and a matching checksum are put in front, so
// that what gets exercised is the reader itself, not the checksum.
//
// Build: clang++ -fsanitize=fuzzer,address -std=c++20 -Isrc -I/usr/include/lua5.1
//        fuzz/pluto/pluto_fuzz.cpp src/lua/pluto.cpp src/lua/pluto_persist.cpp
//        src/lua/pluto_unpersist.cpp src/script/hash.cpp -llua5.1 -lz -o pluto_fuzz
// Run:   ./pluto_fuzz fuzz/pluto/corpus
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <lua.hpp>

#include "lua/pluto.h"
#include "lua/pluto_format.h"
#include "script/hash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* state = [] {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        velmora::OpenPluto(L);
        return L;
    }();
    std::string bytes(velmora::pluto::kMagic, sizeof velmora::pluto::kMagic);
    const uint32_t crc = velmora::Crc32(0, std::span(data, size));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    bytes.append(reinterpret_cast<const char*>(data), size);
    lua_pushcfunction(state, velmora::PlutoUnpersist);
    lua_newtable(state);
    lua_pushlstring(state, bytes.data(), bytes.size());
    lua_pcall(state, 2, 1, 0);
    lua_settop(state, 0);
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}
