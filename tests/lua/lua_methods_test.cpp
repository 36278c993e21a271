// The methods of the class CLua as Lua code calls them: what each asks of
// the engine, what it returns, and the last error text a wrong argument
// leaves. Each case is the body of a function called as calllua would.
#include <gtest/gtest.h>

#include <functional>

#include "lua/fake_lua_host.h"
#include "support/log_capture.h"

namespace velmora {
namespace {

using test::CFakeLuaHost;
using test::Global;

// One row of the table below: a Lua body, the error text and the global it must leave, and an
// optional look at the host.
struct SMethodCase {
    // Also used as the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    // The body of function(self); it may set the global "out".
    const char* body;
    // The last error text afterwards ("" when none was set).
    const char* error;
    // The global "out" afterwards.
    const char* out;
    // May be null for cases whose whole effect shows in error and out; the test then skips the
    // call.
    std::function<void(const CFakeLuaHost&)> check;
};

class LuaMethods : public ::testing::TestWithParam<SMethodCase> {};

TEST_P(LuaMethods, DoWhatTheySay) {
    const SMethodCase& c = GetParam();
    CFakeLuaHost host;
    // The bottom entry comes first and the current script last. In Lua the list starts at index 0,
    // so s[0] is first.iet and s[2] is main.iet.
    host.stack = {{"first.iet", 2}, {"second.iet", 9}, {"main.iet", 7}};
    CScriptBlock lyc("lyc", 12);
    lyc.params = {{"id", "bg"}, {"file", "room"}};
    host.scripts["main.iet"] = {CScriptBlock("rp", 11), lyc};
    CLua lua(host);
    test::CLogCapture log;
    // The body becomes the global function case with self as its parameter. The line break before
    // end keeps it apart from whatever the body ends with.
    ASSERT_FALSE(lua.RunChunk(std::string("function case(self) ") + c.body + "\nend")) << lua.LastError();
    // The call must succeed even in cases that expect an error text: a wrong argument sets the
    // last error and lets the Lua code go on, rather than raising.
    ASSERT_FALSE(lua.CallFunction("case", {})) << lua.LastError();
    EXPECT_EQ(lua.LastError(), c.error);
    // A body that never sets out leaves nil, which Global returns as that word.
    EXPECT_EQ(Global(lua.State(), "out"), c.out);
    if (c.check) c.check(host);
    EXPECT_EQ(lua_gettop(lua.State()), 0);
}

// Builds the block that the host's recorded ones are compared with; -1 is passed as its line.
CScriptBlock Block(const std::string& name, std::map<std::string, std::string> params) {
    CScriptBlock block(name, -1);
    block.params = CTagParams::FromMap(params);
    return block;
}

// The cases for wrong arguments also pin down the results: var gives a real nil, since type would
// raise an error on no value at all, and getScriptBlock gives an empty table, so next works on it.
// Numeric strings such as '0' are refused where a number is wanted, though Lua itself would
// convert them. In the last case pcall catches the error, so the last error text stays empty. The
// function at the end turns each label into a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LuaMethods,
    ::testing::Values(
        SMethodCase{"enqueueTagTable", "self:enqueueTag{'lyc', id='bg', x=10, y=-3.7, [2]='no', z=true, [5]=1}", "",
                    "nil",
                    [](const CFakeLuaHost& h) {
                        // Leaves only this function when the queue is empty, so the next line
                        // never reads an element that is not there.
                        ASSERT_EQ(h.queued.size(), 1u);
                        // Item 1 is the tag's name, and only string keys with a string or number
                        // value become parameters, so [2], [5] and z=true are dropped. Numbers
                        // become whole ones: -3.7 is cut towards zero to -3.
                        EXPECT_EQ(h.queued[0], Block("lyc", {{"id", "bg"}, {"x", "10"}, {"y", "-3"}}));
                        // enqueueTag only queues the tag; nothing runs during the call.
                        EXPECT_TRUE(h.executed.empty());
                    }},
        SMethodCase{"enqueueTagString", "self:enqueueTag('rp')", "", "nil",
                    [](const CFakeLuaHost& h) { EXPECT_EQ(h.queued, std::vector{Block("rp", {})}); }},
        SMethodCase{"enqueueTagWithoutName", "self:enqueueTag{id='x'}", "", "nil",
                    [](const CFakeLuaHost& h) {
                        // Without item 1 the tag is still queued, with an empty name and its
                        // parameters intact.
                        EXPECT_EQ(h.queued, std::vector{Block("", {{"id", "x"}})});
                    }},
        SMethodCase{"enqueueTagInvalid", "self:enqueueTag(5) out = 'went on'", "tagの引数が不正です", "went on",
                    [](const CFakeLuaHost& h) { EXPECT_TRUE(h.queued.empty()); }},
        SMethodCase{"tagRunsAtOnce", "self:tag{'var', name='a', data=1e12}", "", "nil",
                    [](const CFakeLuaHost& h) {
                        // 1e12 does not fit an int and is held at the largest one, 2147483647. The
                        // block is in executed and not in queued, as tag runs at once.
                        EXPECT_EQ(h.executed, std::vector{Block("var", {{"name", "a"}, {"data", "2147483647"}})});
                    }},
        SMethodCase{"tagInvalid", "self:tag(nil)", "tagの引数が不正です", "nil", nullptr},
        SMethodCase{"var", "out = self:var('f.a+1')", "", "=f.a+1", nullptr},
        SMethodCase{"varInvalid", "out = type(self:var(3))", "varの引数が不正です", "nil", nullptr},
        SMethodCase{"nowAndRandom", "out = type(self:now()) .. self:random()", "", "number4242", nullptr},
        SMethodCase{"debug", "self:debug('hello')", "", "nil", nullptr},
        SMethodCase{"debugInvalid", "self:debug({})", "debugの引数が不正です", "nil", nullptr},
        SMethodCase{"getScriptStatus", "out = self:getScriptStatus()", "", "1", nullptr},
        // The click wait ends without any of its side effects.
        SMethodCase{"setScriptStatus", "self:setScriptStatus(0.9)", "", "nil",
                    [](const CFakeLuaHost& h) {
                        // 0.9 is cut to 0, not rounded to 1.
                        EXPECT_EQ(h.status, 0);
                        // The host started at 1, so this shows that the change went through
                        // SetStatusQuietly.
                        EXPECT_EQ(h.previousStatus, 1);
                    }},
        SMethodCase{"setScriptStatusInvalid", "self:setScriptStatus('0')", "setScriptStatusの引数が不正です", "nil",
                    [](const CFakeLuaHost& h) { EXPECT_EQ(h.status, 1); }},
        SMethodCase{"getScriptStack",
                    "local s = self:getScriptStack() local n = 0 for _ in pairs(s) do n = n + 1 end "
                    "out = n .. s[0].file .. s[0].index .. s[2].file .. s[2].index",
                    "", "3first.iet2main.iet7", nullptr},
        SMethodCase{"setScriptStack", "self:setScriptStack{file='b.iet', index=4, other=1}", "", "nil",
                    [](const CFakeLuaHost& h) {
                        // Only the last entry, the current script, is changed; the field other has
                        // no effect.
                        EXPECT_EQ(h.stack.back().file, "b.iet");
                        EXPECT_EQ(h.stack.back().index, 4);
                        EXPECT_EQ(h.stack.front().file, "first.iet") << "the call stack stays";
                    }},
        SMethodCase{"setScriptStackWrongFields", "self:setScriptStack{file=3, index='4'}", "", "nil",
                    [](const CFakeLuaHost& h) { EXPECT_EQ(h.stack.back().file, "main.iet"); }},
        SMethodCase{"setScriptStackInvalid", "self:setScriptStack('main.iet')", "setScriptStackの引数が不正です", "nil",
                    nullptr},
        SMethodCase{"getScriptBlock",
                    "local b = self:getScriptBlock{file='main.iet', index=1} "
                    "out = b.command .. b.line .. b.parameter.id .. b.parameter.file",
                    "", "lyc12bgroom", nullptr},
        SMethodCase{"getScriptBlockMissing", "out = next(self:getScriptBlock{file='main.iet', index=2}) or 'empty'",
                    "getScriptBlockの引数が不正です。指定されたブロックは見つかりません", "empty", nullptr},
        SMethodCase{"getScriptBlockInvalid", "out = next(self:getScriptBlock(1)) or 'empty'",
                    "getScriptBlockの引数が不正です", "empty", nullptr},
        SMethodCase{"setEventHandler",
                    "self:setEventHandler{onClickWait='w', onSave='s', onLoad=5, onFrame='x', [1]='y', "
                    "onEnterFrame='tick', onClickWaitOut='out', onLoad2='z'}",
                    "", "nil",
                    [](const CFakeLuaHost& h) {
                        // onClickWait is stored under the name onClickWaitIn, while onClickWaitOut
                        // keeps its own. The number given for onLoad, the names onFrame and
                        // onLoad2 and the item with a numeric key leave no handler and set no
                        // error.
                        EXPECT_EQ(h.handlers, (std::map<std::string, std::string>{{"onClickWaitIn", "w"},
                                                                                  {"onClickWaitOut", "out"},
                                                                                  {"onEnterFrame", "tick"},
                                                                                  {"onSave", "s"}}));
                    }},
        SMethodCase{"setEventHandlerInvalid", "self:setEventHandler('tick')", "setEventHandlerの引数が不正です", "nil",
                    nullptr},
        SMethodCase{"keys", "out = tostring(self:isDown(65)) .. tostring(self:isDecide(1))", "", "falsefalse", nullptr},
        SMethodCase{"isPushInvalid", "self:isPush('a')", "isPushの引数が不正です", "nil", nullptr},
        SMethodCase{"isDownInvalid", "self:isDown()", "isDownの引数が不正です", "nil", nullptr},
        SMethodCase{"isDownEdgeInvalid", "self:isDownEdge(true)", "isDownEdgeの引数が不正です", "nil", nullptr},
        SMethodCase{"isUpEdgeInvalid", "self:isUpEdge({})", "isUpEdgeの引数が不正です", "nil", nullptr},
        SMethodCase{"isDecideInvalid", "self:isDecide('1')", "isDecideの引数が不正です", "nil", nullptr},
        SMethodCase{"getMousePoint", "local p = self:getMousePoint() out = type(p.x) .. type(p.y)", "", "numbernumber",
                    nullptr},
        SMethodCase{"includeInvalid", "self:include(1)", "includeの引数が不正です", "nil", nullptr},
        SMethodCase{"includeMissing", "self:include('nowhere.lua') out = 'went on'",
                    "includeで対象のファイルが見つかりません", "went on", nullptr},
        SMethodCase{"setTagFilterAnything", "self:setTagFilter{} self:setTagFilter(nil) out = 'ok'", "", "ok", nullptr},
        // The class is a global too, and its methods check their object.
        SMethodCase{"withoutObject", "out = tostring(pcall(CLua.debug, 'x')) .. tostring(self)", "", "falseCLua",
                    nullptr}),
    [](const ::testing::TestParamInfo<SMethodCase>& test) { return std::string(test.param.label); });

// The table above only shows that debug sets no error; its actual output is checked here.
TEST(LuaMethodsLog, DebugWritesAtLevelZero) {
    CFakeLuaHost host;
    CLua lua(host);
    test::CLogCapture log;
    ASSERT_FALSE(lua.RunChunk("function f(self) self:debug('hello') end"));
    ASSERT_FALSE(lua.CallFunction("f", {}));
    // The method puts the prefix before the text, and the entry must be at level 0.
    EXPECT_TRUE(log.Has(0, "Lua: hello"));
}

}  // namespace
}  // namespace velmora
