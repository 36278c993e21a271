/*
 * Drives CDebugSystem through its log link, its script tags and its server start, with a fake host
 * recording what it is asked to do. For the link, a second endpoint with the same name runs on its
 * own thread in this process and collects the bytes sent; it has to exist before OpenLink and be
 * stopped before those bytes are read. The tag tests collect the handlers through Attach and call
 * them directly. The last test checks the JSON text of a variable dump without any debug system.
 */
#include "net/debug_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/debug_actor.h"
#include "support/log_capture.h"

namespace {

using velmora::CDebugSystem;
using velmora::CProcessCommunication;
using velmora::CScriptBlock;
using velmora::CVelmoraVariables;

// Stands in for the engine: setters store into public fields and calls are counted or recorded, so
// a test can read the effect directly. It is declared before the CDebugSystem that uses it and so
// outlives it.
class CFakeDebugHost : public velmora::IDebugHost {
public:
    CVelmoraVariables variables{2};
    int mode = 0;
    int level = 0;
    int reloads = 0;
    std::vector<std::string> messages;

    CVelmoraVariables& Variables() override { return variables; }
    int Encoding() const override { return 2; }
    std::string Trace() const override { return "a.iet(3): \n"; }
    std::string RunLua(std::string_view chunk, const std::string& function) override {
        return "ran " + std::string(chunk) + " " + function;
    }
    std::string Where(const CScriptBlock& block) const override {
        return "test.iet(" + std::to_string(block.line) + "): ";
    }
    std::string ToUtf8(std::string_view text) const override { return std::string(text); }
    int DebugMode() override { return mode; }
    void SetDebugMode(int value) override { mode = value; }
    void SetDebugLevel(int value) override { level = value; }
    void ReloadScripts() override { ++reloads; }
    void ShowMessage(std::string_view title, std::string_view text) override {
        messages.push_back(std::string(title) + "|" + std::string(text));
    }
};

// A random name keeps tests running at the same time from meeting on the same link.
std::string UniqueName() {
    std::random_device random;
    return "VelmoraTest_" + std::to_string(random()) + std::to_string(random());
}

// The debugger's end, answering on a thread of its own like the real one.
class CDebuggerEnd : public CProcessCommunication {
public:
    CDebuggerEnd(std::string name, uint32_t size) : CProcessCommunication(std::move(name), size) {}
    // Joins before the members and the base are destroyed; the thread still uses them, and
    // destroying a joinable std::thread ends the process.
    ~CDebuggerEnd() override { Stop(); }
    CDebuggerEnd(const CDebuggerEnd&) = delete;
    CDebuggerEnd& operator=(const CDebuggerEnd&) = delete;

    // Kept out of the constructor so that the thread calls Wait only on a complete object, whose
    // OnRequest is the override below.
    void Start() {
        m_thread = std::thread([this] {
            while (!m_stop) (void)Wait(10);
        });
    }
    // The flag goes up before the join, or the loop would never end. A second call, as from the
    // destructor, finds nothing to join. Once it returns, received can be read without a lock.
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    // Everything received, pieces joined.
    std::string received;

protected:
    // length arrives as the number of bytes received; setting it to zero leaves no answer to send
    // back.
    void OnRequest(std::span<uint8_t> bytes, size_t& length) override {
        received.append(reinterpret_cast<const char*>(bytes.data()), length);
        length = 0;
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The callback refers to the local map, so it may only be called while Attach runs. The handlers
// work on debug, which must outlive the returned map.
std::map<std::string, velmora::TagHandler> Tags(CDebugSystem& debug) {
    std::map<std::string, velmora::TagHandler> tags;
    debug.Attach([&](const std::string& name, velmora::TagHandler handler) { tags[name] = std::move(handler); });
    return tags;
}

TEST(DebugSystem, KeepsTheLastMegabyteUntilALinkOpensThenEndsWithExit) {
    CFakeDebugHost host;
    const std::string name = UniqueName();
    std::string all;
    {
        CDebugSystem debug(host, name);
        // Logs 3 << 19 = 1,572,864 bytes before any link exists, enough to force the oldest lines
        // out.
        for (int i = 0; all.size() < (size_t{3} << 19); ++i) {
            const std::string line = "line " + std::to_string(i) + "\n";
            all += line;
            debug.SendLog(line);
        }
        CDebuggerEnd debugger(name, 4096);
        debugger.Start();
        debug.OpenLink();
        ASSERT_TRUE(debug.HasLink());
        debug.SendLog("after\n");
        debug.Shutdown("last\n");
        debugger.Stop();
        const std::string& got = debugger.received;
        // Each message ends with a zero byte. The explicit 18 counts them: 7 for "after", 6 for
        // "last" and 5 for "EXIT", each with its newline, if any, and its zero.
        ASSERT_TRUE(got.ends_with(std::string("after\n\0last\n\0EXIT\0", 18))) << got.substr(got.size() - 40);
        const std::string kept = got.substr(0, got.find('\0'));
        EXPECT_LE(kept.size(), CDebugSystem::kMaxKeptLog);
        // Lines here are at most 12 bytes, so dropping whole lines leaves the kept log well within
        // 100 bytes of the limit.
        EXPECT_GT(kept.size(), CDebugSystem::kMaxKeptLog - 100);
        // Whole lines, the newest ones.
        EXPECT_TRUE(all.ends_with(kept));
        // The byte just before the kept part must end a line, which shows that the cut fell
        // between two lines.
        EXPECT_EQ(all[all.size() - kept.size() - 1], '\n');
    }
}

TEST(DebugSystem, WithoutADebuggerTheLogStaysBoundedAndShutdownReturns) {
    CFakeDebugHost host;
    CDebugSystem debug(host, UniqueName());
    debug.OpenLink();
    EXPECT_FALSE(debug.HasLink());
    // About 3 MB in lines of 1001 bytes, with nobody to take them; neither these calls nor Poll
    // and Shutdown may block.
    for (int i = 0; i < 3000; ++i) debug.SendLog(std::string(1000, 'x') + "\n");
    debug.Poll();
    debug.Shutdown("end\n");
}

TEST(DebugSystem, TagsSetModeLevelPrintAndReload) {
    CFakeDebugHost host;
    CDebugSystem debug(host, UniqueName());
    auto tags = Tags(debug);
    CScriptBlock block("debug", 1);
    block.params = {{"level", "3"}};
    tags["debug"](block, false);
    EXPECT_EQ(host.mode, 0);
    EXPECT_EQ(host.level, 3);
    // Only the mode is given now, so the level must stay at the 3 set before: a missing parameter
    // leaves its setting alone.
    block.params = {{"mode", "1"}};
    tags["debug"](block, false);
    EXPECT_EQ(host.mode, 1);
    EXPECT_EQ(host.level, 3);

    velmora::test::CLogCapture log;
    CScriptBlock print("debugprint", 7);
    print.params = {{"data", "hello"}, {"level", "2"}};
    tags["debugprint"](print, false);
    // Without a level the line is logged at 0, as the leading number in the expected text shows.
    print.params = {{"data", "zero"}};
    tags["debugprint"](print, false);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"2 test.iet(7): debugprint hello", "0 test.iet(7): debugprint zero"}));

    CScriptBlock reload("debugreload", 9);
    tags["debugreload"](reload, false);
    EXPECT_EQ(host.reloads, 1);
    ASSERT_EQ(host.messages.size(), 1U);
    EXPECT_TRUE(host.messages[0].starts_with("デバッグ|読み込み済みのスクリプトを全て破棄し、\n")) << host.messages[0];
}

TEST(DebugSystem, ServerOnlyForPortsInRange) {
    CFakeDebugHost host;
    // Values on both sides of the range: 1023 is just too low and 49152 already too high, while
    // 1024 below is accepted.
    for (int port : {0, 80, 1023, 49152, 65535}) {
        CDebugSystem debug(host, UniqueName());
        debug.StartServer(port, "127.0.0.1");
        EXPECT_EQ(debug.Server(), nullptr) << port;
    }
    CDebugSystem debug(host, UniqueName());
    debug.StartServer(1024, "127.0.0.1");
    EXPECT_NE(debug.Server(), nullptr);
}

TEST(DebugActor, DumpIsJsonWithEverythingEscaped) {
    CVelmoraVariables variables(2);
    variables.SetString("b", "say \"hi\"\n\\ \t\x01");
    variables.SetInt("a", 5);
    EXPECT_EQ(velmora::DumpDebugVariables(variables, 2),
              "{\n\t\"a\": \"5\",\n\t\"b\": \"say \\\"hi\\\"\\n\\\\ \\t\\u0001\"\n}\n");
    EXPECT_EQ(velmora::DumpDebugVariables(CVelmoraVariables(2), 2), "{\n}\n");
}

}  // namespace
