#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/engine_log.h"
#include "platform/native_library.h"

namespace velmora {
namespace {

std::string Capture(int mode, int level, size_t depth) {
    std::FILE* out = std::tmpfile();
    std::string text;
    {
        CEngineLog log;
        log.SetMode(mode);
        log.SetLevel(level);
        log.SetOutput(out);
        log.SetDepthSource([depth] { return depth; });
        for (int l = 0; l <= 3; ++l) Log(l, "level %d", l);
        text = log.Pending();
    }
    std::rewind(out);
    char buffer[256];
    size_t n = std::fread(buffer, 1, sizeof buffer, out);
    std::fclose(out);
    return mode == 2 ? text : std::string(buffer, n);
}

TEST(EngineLog, ModeAndLevelDecideWhatIsWritten) {
    EXPECT_EQ(Capture(0, 3, 0), "");
    EXPECT_EQ(Capture(1, 0, 0), "level 0\n");
    EXPECT_EQ(Capture(1, 1, 0), "level 0\nlevel 1\n");
    EXPECT_EQ(Capture(1, 3, 2), "    level 0\n    level 1\n    level 2\n    level 3\n");
    // Mode 2 keeps the text for the debugger link.
    EXPECT_EQ(Capture(2, 1, 1), "  level 0\n  level 1\n");
}

TEST(EngineLog, LongLinesAreCut) {
    std::FILE* out = std::tmpfile();
    {
        CEngineLog log;
        log.SetMode(1);
        log.SetLevel(1);
        log.SetOutput(out);
        std::string big(20000, 'x');
        Log(1, "%s", big.c_str());
    }
    long size = std::ftell(out);
    std::fclose(out);
    EXPECT_EQ(size, 10240 - 1 + 1);
}

TEST(NativeCall, CallsTheExportAndItsDelete) {
    // "native_echo.dll" is found as libnative_echo.so in the game directory.
    auto result = platform::CallNativeStringFunction("native_echo.dll", "Echo", "hi", NATIVE_DIR);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "echo:hi");
    auto null = platform::CallNativeStringFunction("native_echo.dll", "Nothing", "hi", NATIVE_DIR);
    ASSERT_TRUE(null.has_value());
    EXPECT_EQ(*null, "");
    EXPECT_FALSE(platform::CallNativeStringFunction("native_echo.dll", "Missing", "", NATIVE_DIR).has_value());
    EXPECT_FALSE(platform::CallNativeStringFunction("nothere.dll", "Echo", "", NATIVE_DIR).has_value());
}

// Modules come from the game folder only: libc's system() must not be
// reachable from a script, by absolute path, by "..", or by the system's
// library search.
TEST(NativeCall, ModulesOutsideTheGameFolderAreRefused) {
    const std::string native = NATIVE_DIR;
    const std::string up = native.substr(native.rfind('/') + 1);
    struct SCase {
        std::string module, function, directory;
    };
    const SCase cases[] = {
        {native + "/libnative_echo.so", "Echo", NATIVE_DIR},        // absolute, though the game's own
        {"../" + up + "/libnative_echo.so", "Echo", NATIVE_DIR},    // back in through ".."
        {"..\\" + up + "\\native_echo.dll", "Echo", NATIVE_DIR},    // the same with `\`
        {"/lib/x86_64-linux-gnu/libc.so.6", "getenv", NATIVE_DIR},  // libc by absolute path
        {"libc.so.6", "getenv", ""},                                // libc by the system's search
    };
    for (const SCase& c : cases)
        EXPECT_FALSE(platform::CallNativeStringFunction(c.module, c.function, "PATH", c.directory).has_value())
            << c.module;
}

}  // namespace
}  // namespace velmora
