// CLua's calls into Lua: chunks, functions by dotted name, the tag filter,
// the time limit and include; every call leaves Lua's stack as it found it.
#include <gtest/gtest.h>

#include <fstream>

#include "lua/fake_lua_host.h"
#include "support/temp_current_dir.h"

namespace velmora {
namespace {

using test::Global;

// Each test gets a fresh Lua state with the same small set of globals, and TearDown checks that
// the test left nothing on Lua's stack.
class LuaBridge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_lua.RunChunk(R"(
            a = {b = {}}
            calls = 0
            function a.b.c(self, p)
                calls = calls + 1
                got_self = tostring(self)
                got_count = select('#', self, p)
                got_param = p and (p["function"] .. "|" .. p.x) or "none"
            end
            function plain(...) calls = calls + 1; got_count = select('#', ...) end
            function boom() error("boom") end
            function boom_table() error({}) end
            number = 5
        )")) << m_lua.LastError();
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(m_lua.State()), 0) << "Lua's stack was left behind"; }

    test::CFakeLuaHost m_host;
    // Declared after m_host, so the host exists before CLua is given it and is destroyed after it.
    CLua m_lua{m_host};
};

TEST_F(LuaBridge, DottedNameGetsTheObjectAndATableOfTheParameters) {
    // The function sits two tables deep, so each part of the dotted name is looked up in the
    // result of the one before.
    ASSERT_FALSE(m_lua.CallFunction("a.b.c", {{"function", "a.b.c"}, {"x", "1"}}));
    EXPECT_EQ(Global(m_lua.State(), "got_self"), "CLua");
    EXPECT_EQ(Global(m_lua.State(), "got_count"), "2");
    EXPECT_EQ(Global(m_lua.State(), "got_param"), "a.b.c|1");
}

TEST_F(LuaBridge, NoParametersMeanTheObjectAlone) {
    ASSERT_FALSE(m_lua.CallFunction("plain", {}));
    // The count from select is 1: no empty table is passed in place of the parameters.
    EXPECT_EQ(Global(m_lua.State(), "got_count"), "1");
}

TEST_F(LuaBridge, NamesThatLeadToNoFunctionAreNotFound) {
    // The names cover an absent global, an absent field, a table, a field of a function, a number,
    // a field of a number, and empty parts. All give the same message, and none may raise a Lua
    // error.
    for (const char* name : {"nope", "a.nope", "a.b", "a.b.c.d", "number", "number.x", "", "a..c", "."}) {
        // Cleared in each round, so a message left by the name before cannot satisfy the check.
        m_lua.SetLastError("");
        EXPECT_TRUE(m_lua.CallFunction(name, {})) << name;
        EXPECT_EQ(m_lua.LastError(), "指定されたfunctionが見つかりません") << name;
    }
    EXPECT_EQ(Global(m_lua.State(), "calls"), "0");
}

TEST_F(LuaBridge, ErrorsBecomeTheLastErrorWithoutTraceback) {
    EXPECT_TRUE(m_lua.CallFunction("boom", {}));
    EXPECT_EQ(m_lua.LastError(), "lua:11: boom");
    EXPECT_TRUE(m_lua.CallFunction("boom_table", {}));
    // An error value that is a table has no text, so a fixed description with its type takes the
    // place of the message.
    EXPECT_EQ(m_lua.LastError(), "(error object is a table value)");
    // The state goes on working.
    EXPECT_FALSE(m_lua.CallFunction("plain", {}));
}

TEST_F(LuaBridge, ChunksReportTheLinesOfTheirFile) {
    // The number is the file line of the chunk's first line. The fault is on the second line, so
    // it is reported as 10 + 1 = 11.
    EXPECT_TRUE(m_lua.RunChunk("\nx = = 1\n", "@main.iet", 10));
    // Only the start is compared, since the rest is the wording of Lua's own parser.
    EXPECT_EQ(m_lua.LastError().rfind("main.iet:11:", 0), 0u) << m_lua.LastError();
    EXPECT_TRUE(m_lua.RunChunk("error('late')", "@other.lua", 3));
    EXPECT_EQ(m_lua.LastError(), "other.lua:3: late");
}

TEST_F(LuaBridge, TagFilterSwallowsWhatItsEntryReturnsTrueFor) {
    CScriptBlock print("print", 4);
    print.params.Set("data", "hello");
    CScriptBlock other("rp", 5);
    EXPECT_FALSE(m_lua.HasTagFilter());
    EXPECT_FALSE(m_lua.FilterTag(print).consumed);

    // The three entries cover the cases: a function whose result 1 counts as true, a value that is
    // no function, and a function that raises an error.
    ASSERT_FALSE(m_lua.RunChunk(R"(
        filter = {print = function(self, p) seen = p.data; return 1 end, rp = 7,
                  lyc = function() error("bad filter") end}
    )"));
    lua_getglobal(m_lua.State(), "filter");
    // The filter is taken from a stack index and must be held beyond it, because the test pops the
    // value before the first tag is filtered.
    m_lua.SetTagFilter(-1);
    lua_pop(m_lua.State(), 1);
    ASSERT_TRUE(m_lua.HasTagFilter());

    CLua::SFilterResult result = m_lua.FilterTag(print);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(result.consumed);
    // The entry received the tag's parameters as its second argument, after the object.
    EXPECT_EQ(Global(m_lua.State(), "seen"), "hello");
    result = m_lua.FilterTag(other);
    EXPECT_FALSE(result.failed || result.consumed) << "an entry that is no function does nothing";
    result = m_lua.FilterTag(CScriptBlock("lyc", 6));
    EXPECT_TRUE(result.failed);
    EXPECT_NE(m_lua.LastError().find("bad filter"), std::string::npos);
}

TEST_F(LuaBridge, AFilterThatIsNoTableFailsEveryTag) {
    // A number is accepted as a filter without complaint; the error comes only when a tag is
    // looked up in it.
    lua_pushnumber(m_lua.State(), 3);
    m_lua.SetTagFilter(-1);
    lua_pop(m_lua.State(), 1);
    EXPECT_TRUE(m_lua.FilterTag(CScriptBlock("print", 1)).failed);
    EXPECT_NE(m_lua.LastError().find("attempt to index"), std::string::npos) << m_lua.LastError();
    // Setting nil removes the filter again.
    lua_pushnil(m_lua.State());
    m_lua.SetTagFilter(-1);
    lua_pop(m_lua.State(), 1);
    EXPECT_FALSE(m_lua.HasTagFilter());
}

TEST_F(LuaBridge, ARunawayCallIsStoppedAfterTheTimeLimit) {
    m_lua.SetTimeLimit(100);
    // The second chunk catches errors in an endless loop, so the stop must get past pcall. The
    // third uses tail calls, which reuse their stack frame, so no stack overflow would ever end
    // it.
    for (const char* chunk :
         {"while true do end",
          // A pcall inside does not keep it running.
          "while true do pcall(function() while true do end end) end", "local function f() return f() end f()"}) {
        EXPECT_TRUE(m_lua.RunChunk(chunk)) << chunk;
        EXPECT_EQ(m_lua.LastError(), "Lua call took too long") << chunk;
    }
    // The next call has a time of its own.
    EXPECT_FALSE(m_lua.RunChunk("for i = 1, 1000 do end"));
}

TEST_F(LuaBridge, IncludeReadsFilesOfTheGameFolderOnly) {
    test::CTempCurrentDir dir("velmora_lua_include_");
    // The script counts its own runs: two includes of the same file give 2, so a file is run each
    // time and not just once as with require.
    std::ofstream(dir.Path() / "lib.lua") << "included = (included or 0) + 1\n";
    // The assignment comes before the error, so its effect remains though Include reports a
    // failure.
    std::ofstream(dir.Path() / "broken.lua") << "included = 100\nerror('broken')\n";
    EXPECT_FALSE(m_lua.Include("lib.lua"));
    EXPECT_FALSE(m_lua.Include("LIB.LUA")) << "names match ignoring case, as games made on Windows expect";
    EXPECT_EQ(Global(m_lua.State(), "included"), "2");
    EXPECT_TRUE(m_lua.Include("broken.lua"));
    EXPECT_EQ(m_lua.LastError(), "broken.lua:2: broken");
    EXPECT_EQ(Global(m_lua.State(), "included"), "100") << "a failing file runs once";
    // An absent file, a path out of the folder, an absolute path and an empty name all get the
    // same message.
    for (const char* name : {"missing.lua", "../lib.lua", "/etc/passwd", ""}) {
        EXPECT_TRUE(m_lua.Include(name)) << name;
        EXPECT_EQ(m_lua.LastError(), "includeで対象のファイルが見つかりません") << name;
    }
}

TEST_F(LuaBridge, MemoryIsBounded) {
    // 32 shifted left by 20 is 33554432 bytes, or 32 MiB.
    m_lua.SetMemoryLimit(size_t{32} << 20);
    // The table keeps every string alive, so collecting cannot help, and 40 strings of over 1 MiB
    // cannot fit. The number added to each makes them all different.
    EXPECT_TRUE(m_lua.RunChunk("local t = {} for i = 1, 40 do t[i] = string.rep('x', 1024 * 1024) .. i end"));
    EXPECT_NE(m_lua.LastError().find("not enough memory"), std::string::npos) << m_lua.LastError();
    // The failed chunk's table is garbage by now. A full collection frees it, and the small chunk
    // must then fit under the same limit.
    lua_gc(m_lua.State(), LUA_GCCOLLECT, 0);
    EXPECT_FALSE(m_lua.RunChunk("small = string.rep('x', 1000)"));
}

}  // namespace
}  // namespace velmora
