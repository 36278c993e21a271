/*
 * Runs the var tag against a fake host and checks which variables it writes and which log lines it
 * emits. A test hands a parameter map to Var or VarR, which wrap it in a script block and call
 * VarTag; results land in the host's variable store and are read back from there. Host, store and
 * captured log belong to the fixture, so they start fresh for each test, while later calls within
 * a test see what earlier ones left. The file tests add a temporary folder that serves as the save
 * directory and, in some, also as the current directory.
 */
#include "script/var_tag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "platform/file_system.h"
#include "script/hash.h"
#include "script/script_block.h"
#include "script/text_functions.h"
#include "script/velmora_variables.h"
#include "support/log_capture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Answers VarTag's questions from public fields, so that a test can fix the random number, the
// save directory or the subsystem's reply before a call. The script name is constant because the
// expected log lines contain it.
class CFakeHost : public IVarTagHost {
public:
    CVelmoraVariables& Variables() override { return vars; }
    int Random() override { return random; }
    std::string ScriptName() const override { return "first.iet"; }
    int Encoding() const override { return encoding; }
    std::string SaveDirectory() const override { return saveDirectory; }
    bool SubsystemFunction(std::string_view system, const std::string& name, const CScriptBlock& block) override {
        // True means that the request was not answered, and VarTag then logs a line; false means
        // that the variable has been written.
        if (!answerSubsystem) return true;
        vars.SetString(name, "answered " + std::string(system));
        return false;
    }

    CVelmoraVariables vars;
    int random = 0;
    int encoding = ENCODING_SJIS;
    std::string saveDirectory;
    bool answerSubsystem = false;
};

class VarTagTest : public ::testing::Test {
protected:
    void Var(std::map<std::string, std::string> params, int line = 12) {
        CScriptBlock block("var", line);
        block.params = CTagParams::FromMap(params);
        VarTag(m_host, block);
    }
    // Runs `system` into the variable "r" with the other parameters given.
    void VarR(const char* system, std::map<std::string, std::string> params) {
        // Set after the caller's entries, so these two replace a name or system already in the
        // map.
        params["name"] = "r";
        params["system"] = system;
        Var(std::move(params));
    }
    std::string Get(const char* name) { return m_host.vars.GetString(name); }
    bool Exists(const char* name) { return m_host.vars.Find(name) != nullptr; }

    // Declared before the host, so it is constructed first and destroyed last.
    test::CLogCapture m_sink;
    CFakeHost m_host;
};

TEST_F(VarTagTest, DataAssignsAndWinsOverSystem) {
    // The data text is stored as it stands: "1+1" is not evaluated to 2, and the system parameter
    // beside it is ignored.
    Var({{"name", "f.a"}, {"data", "1+1"}, {"system", "os"}});
    EXPECT_EQ(Get("f.a"), "1+1");
    EXPECT_TRUE(m_host.vars.Find("f.a")->IsString());
    // A name beginning with "g." counts as global data, so assigning it through the tag must raise
    // the changed flag.
    Var({{"name", "g.a"}, {"data", "x"}});
    EXPECT_TRUE(m_host.vars.IsGlobalDataChanged());
}

TEST_F(VarTagTest, UnknownOrMissingSystemDoesNothing) {
    Var({{"name", "f.a"}, {"system", "no_such_thing"}});
    Var({{"name", "f.a"}});
    EXPECT_FALSE(Exists("f.a"));
    // An unknown system is passed over silently, unlike the unanswered subsystem functions further
    // down, which log a line.
    EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(VarTagTest, VarExistLocalAndStore) {
    m_host.vars.SetInt("f.x", 1);
    Var({{"name", "r"}, {"system", "var_exist"}, {"target", "f.x"}});
    EXPECT_EQ(Get("r"), "1");
    // With local="1" only the top local scope is asked, so f.x in the main store does not count;
    // local="0" behaves as if the parameter were absent.
    Var({{"name", "r"}, {"system", "var_exist"}, {"target", "f.x"}, {"local", "1"}});
    EXPECT_EQ(Get("r"), "0");  // no scope at all
    m_host.vars.PushLocalScope();
    m_host.vars.TopLocalScope()->SetString("p", "v");
    Var({{"name", "r"}, {"system", "var_exist"}, {"target", "p"}, {"local", "1"}});
    EXPECT_EQ(Get("r"), "1");
    Var({{"name", "r"}, {"system", "var_exist"}, {"target", "f.x"}, {"local", "1"}});
    EXPECT_EQ(Get("r"), "0");
    Var({{"name", "r"}, {"system", "var_exist"}, {"target", "f.x"}, {"local", "0"}});
    EXPECT_EQ(Get("r"), "1");
    Var({{"name", "r"}, {"system", "var_exist"}, {"target", "nothing"}});
    EXPECT_EQ(Get("r"), "0");
}

TEST_F(VarTagTest, ArrayDeleteExplodeImplode) {
    // An element left over from before. Neither array, which sets the size to 0, nor the explode
    // below removes it.
    m_host.vars.SetString("f.l.5", "old");
    Var({{"name", "f.l"}, {"system", "array"}});
    EXPECT_EQ(Get("f.l.size"), "0");
    Var({{"name", "f.l"}, {"system", "explode"}, {"source", "a,b\\,c,,d"}});
    EXPECT_EQ(Get("f.l.size"), "4");
    EXPECT_EQ(Get("f.l.0"), "a");
    EXPECT_EQ(Get("f.l.1"), "b,c");
    EXPECT_EQ(Get("f.l.2"), "");
    EXPECT_EQ(Get("f.l.3"), "d");
    EXPECT_EQ(Get("f.l.5"), "old");  // beyond the new size: kept
    Var({{"name", "r"}, {"system", "implode"}, {"source", "f.l"}, {"delimiter", ";"}});
    EXPECT_EQ(Get("r"), "a;b,c;;d");
    // The delimiter defaults to a comma and elements are not escaped, so this text would explode
    // into five pieces, not the four it came from.
    Var({{"name", "r2"}, {"system", "implode"}, {"source", "f.l"}});
    EXPECT_EQ(Get("r2"), "a,b,c,,d");
    Var({{"name", "f.m"}, {"system", "explode"}, {"source", "1|2"}, {"delimiter", "|"}});
    EXPECT_EQ(Get("f.m.1"), "2");
    // There is no variable called "f.l" itself, so delete removes the names below it, f.l.size
    // included, and leaves f.m alone.
    Var({{"name", "f.l"}, {"system", "delete"}});
    EXPECT_FALSE(Exists("f.l.0"));
    EXPECT_FALSE(Exists("f.l.size"));
    EXPECT_TRUE(Exists("f.m.0"));
    // Without source neither writes.
    Var({{"name", "f.n"}, {"system", "explode"}});
    Var({{"name", "f.o"}, {"system", "implode"}});
    EXPECT_FALSE(Exists("f.n.size"));
    EXPECT_FALSE(Exists("f.o"));
}

// Explode makes at most a million elements: sixteen million commas would
// take gigabytes of variables.
TEST_F(VarTagTest, ExplodeOfTooManyElementsIsRefused) {
    const size_t limit = CCompute::kMaxArrayElements;
    // A text of n commas has n + 1 elements, so a count equal to the limit is already one element
    // too many.
    const std::pair<size_t, bool> cases[] = {{2, true}, {limit, false}, {16u << 20, false}};
    for (const auto& [commas, written] : cases) {
        m_sink.lines.clear();
        // Clears the previous row's result, so that Exists tells about this row alone.
        m_host.vars.Delete("f.l");
        Var({{"name", "f.l"}, {"system", "explode"}, {"source", std::string(commas, ',')}});
        EXPECT_EQ(Exists("f.l.size"), written) << commas;
        EXPECT_EQ(m_sink.lines.size(), written ? 0u : 1u) << commas;
        if (written) {
            EXPECT_EQ(Get("f.l.size"), std::to_string(commas + 1));
        }
    }
}

TEST_F(VarTagTest, ImplodeOfAHugeSizeIsBounded) {
    // The size is an ordinary variable that a script can set to anything. Trusting this one would
    // join about two billion empty elements with a 16-byte delimiter, some 32 GiB of text; instead
    // r stays unwritten and one line is logged.
    m_host.vars.SetInt("f.l.size", 0x7FFFFFFF);
    Var({{"name", "r"}, {"system", "implode"}, {"source", "f.l"}, {"delimiter", "0123456789abcdef"}});
    EXPECT_FALSE(Exists("r"));
    ASSERT_EQ(m_sink.lines.size(), 1u);
}

TEST_F(VarTagTest, Random) {
    for (int r : {0, 1, 5, 6, 65535}) {
        m_host.random = r;
        Var({{"name", "r"}, {"system", "random"}, {"min", "1"}, {"max", "6"}});
        // The result is min plus the host's number modulo the count of values from min to max:
        // 65535 % 6 is 3, which gives 4. Both ends can occur, as 0 gives 1 and 5 gives 6.
        EXPECT_EQ(m_host.vars.GetInt("r"), 1 + r % 6);
    }
    m_host.random = 1234;
    Var({{"name", "r"}, {"system", "random"}});
    // Without min and max the host's number comes through unchanged.
    EXPECT_EQ(Get("r"), "1234");
    Var({{"name", "r"}, {"system", "random"}, {"min", "-3"}, {"max", "-1"}});
    // Three values lie between -3 and -1, and 1234 % 3 is 1, so the result is -2.
    EXPECT_EQ(m_host.vars.GetInt("r"), -3 + 1234 % 3);
    Var({{"name", "r"}, {"system", "random"}, {"min", "5"}, {"max", "1"}});  // no range: no crash
}

TEST_F(VarTagTest, LengthFindSubstr) {
    Var({{"name", "r"}, {"system", "length"}, {"source", ""}});
    EXPECT_EQ(Get("r"), "0");
    // Length counts bytes: two for the Shift_JIS character and one for the letter. The literal is
    // split because a hex escape would otherwise take the "a" as a further digit.
    Var({{"name", "r"},
         {"system", "length"},
         {"source",
          "\x82\xA0"
          "a"}});
    EXPECT_EQ(Get("r"), "3");
    Var({{"name", "r"}, {"system", "find"}, {"source", "abcabc"}, {"string", "ca"}});
    EXPECT_EQ(Get("r"), "2");
    Var({{"name", "r"}, {"system", "find"}, {"source", "abc"}, {"string", "x"}});
    EXPECT_EQ(Get("r"), "-1");
    // Position counts from 0, and 2 + 4 = 6 reaches exactly the end, which is still allowed.
    Var({{"name", "r"}, {"system", "substr"}, {"source", "abcdef"}, {"position", "2"}, {"length", "4"}});
    EXPECT_EQ(Get("r"), "cdef");
    // Here 3 + 4 = 7 exceeds the length of 6. The call logs its line number, 77, and writes
    // nothing: "cdef" is the result of the call before, not a clipped "def".
    Var({{"name", "r"}, {"system", "substr"}, {"source", "abcdef"}, {"position", "3"}, {"length", "4"}}, 77);
    EXPECT_EQ(Get("r"), "cdef");
    ASSERT_EQ(m_sink.lines.size(), 1u);
    EXPECT_EQ(m_sink.lines[0],
              "1 first.iet(77): positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。");
    // A negative position leaves r untouched as well.
    Var({{"name", "r"}, {"system", "substr"}, {"source", "abc"}, {"position", "-1"}, {"length", "1"}});
    EXPECT_EQ(Get("r"), "cdef");
}

TEST_F(VarTagTest, Encodings) {
    // The second byte of ソ is 0x5C, the backslash, so a conversion that treats it as a character
    // of its own would break the text.
    const std::string sjis = "\x82\xA0\x83\x5C";  // あソ
    const std::string utf8 = "あソ";
    Var({{"name", "r"}, {"system", "to_utf8"}, {"source", sjis}});
    EXPECT_EQ(Get("r"), utf8);
    Var({{"name", "r"}, {"system", "to_sjis"}, {"source", utf8}});
    EXPECT_EQ(Get("r"), sjis);
    Var({{"name", "r"}, {"system", "convert_encoding"}, {"source", utf8}, {"from", "utf8"}, {"to", "euc"}});
    // EUC-JP is the JIS code with the top bit set in each byte: 0x24 0x22 becomes 0xA4 0xA2. The
    // JIS form below carries the plain bytes between an escape sequence into the Japanese set and
    // one back to ASCII.
    EXPECT_EQ(Get("r"), "\xA4\xA2\xA5\xBD");
    Var({{"name", "r"}, {"system", "convert_encoding"}, {"source", sjis}, {"from", "sjis"}, {"to", "jis"}});
    EXPECT_EQ(Get("r"), "\x1B$B$\"%=\x1B(B");
    Var({{"name", "r"},
         {"system", "convert_encoding"},
         {"source", "\x1B$B$\"%=\x1B(B"},
         {"from", "jis"},
         {"to", "utf8"}});
    EXPECT_EQ(Get("r"), utf8);
    // A byte that is no character becomes "?" and the rest survives.
    Var({{"name", "r"},
         {"system", "to_utf8"},
         {"source",
          "a\x80"
          "b"}});
    EXPECT_EQ(Get("r"), "a?b");
    EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(VarTagTest, ConvertEncodingErrors) {
    struct Case {
        std::map<std::string, std::string> params;
        const char* message;
    };
    // Both encodings must be given, and utf8 to utf8 is refused with the same message as an
    // unknown target. No row writes r, which is why one Exists check serves them all without
    // clearing it.
    const Case cases[] = {
        {{{"from", "utf8"}},
         "1 first.iet(12): [var system=\"convert_encoding\"] "
         "変換元文字コード(from)または変換先文字コード(to)の指定がありません。"},
        {{{"from", "utf8"}, {"to", "latin1"}},
         "1 first.iet(12): [var system=\"convert_encoding\"] "
         "変換先文字コード(to)に未知の文字コードが指定されています。"},
        {{{"from", "utf8"}, {"to", "utf8"}},
         "1 first.iet(12): [var system=\"convert_encoding\"] "
         "変換先文字コード(to)に未知の文字コードが指定されています。"},
        {{{"from", "latin1"}, {"to", "utf8"}},
         "1 first.iet(12): [var system=\"convert_encoding\"] "
         "変換元文字コード(from)に未知の文字コードが指定されています。"},
    };
    for (const Case& c : cases) {
        m_sink.lines.clear();
        // Copied because the table is const and the source still has to be added.
        auto params = c.params;
        params["source"] = "x";
        VarR("convert_encoding", params);
        EXPECT_FALSE(Exists("r"));
        ASSERT_EQ(m_sink.lines.size(), 1u);
        EXPECT_EQ(m_sink.lines[0], c.message);
    }
}

TEST_F(VarTagTest, UrlBase64AndReferences) {
    struct Case {
        const char* system;
        const char* source;
        const char* result;
    };
    // Encoding turns a space into %20, while decoding accepts a plus sign as a space too.
    const Case cases[] = {
        {"url_encode", "a b", "a%20b"},
        {"url_decode", "a+b%21", "a b!"},
        {"base64_encode", "foobar", "Zm9vYmFy"},
        {"character_reference_to_utf8", "&#x3042;&#12354;", "ああ"},
    };
    for (const Case& c : cases) {
        VarR(c.system, {{"source", c.source}});
        EXPECT_EQ(Get("r"), c.result) << c.system;
    }
}

TEST_F(VarTagTest, HmacSha1Base64) {
    const std::string key(20, '\x0b');
    const auto digest = HmacSha1(key, "Hi There");
    Var({{"name", "r"}, {"system", "hmac_sha1_base64"}, {"message", "Hi There"}, {"key", key}});
    EXPECT_EQ(Get("r"), Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), 20)));
    // The comparison above goes through the same helper functions and would miss an error inside
    // them; this fixed text does not depend on them.
    EXPECT_EQ(Get("r"), "thcxhlUFcmTii8C2+zeMjvFGvgA=");
    // A key of 19 bytes instead of 20 gives an empty result. Since r held the digest until now,
    // this also shows that the old value does not remain.
    Var({{"name", "r"}, {"system", "hmac_sha1_base64"}, {"message", "Hi There"}, {"key", std::string(19, 'k')}});
    EXPECT_EQ(Get("r"), "");
}

TEST_F(VarTagTest, TimeAndOs) {
    Var({{"name", "d"}, {"system", "date"}});
    const int year = m_host.vars.GetInt("d.year");
    EXPECT_GE(year, 2020);
    EXPECT_GE(m_host.vars.GetInt("d.month"), 1);
    EXPECT_LE(m_host.vars.GetInt("d.month"), 12);
    for (const char* field : {"d.day", "d.hour", "d.minute", "d.second"}) EXPECT_TRUE(Exists(field)) << field;
    Var({{"name", "u"}, {"system", "unixtime"}});
    // A few seconds of tolerance, because the clock moves on between the call and the comparison.
    EXPECT_NEAR(m_host.vars.GetInt("u"), static_cast<double>(std::time(nullptr)), 5);
    Var({{"name", "o"}, {"system", "os"}});
    EXPECT_EQ(Get("o"), "windows");
}

TEST_F(VarTagTest, SubsystemFunctionsGoToTheHost) {
    Var({{"name", "w"}, {"system", "screen_width"}}, 40);
    EXPECT_FALSE(Exists("w"));
    ASSERT_EQ(m_sink.lines.size(), 1u);
    // The prefix is 17 characters long; the message text after it is left open.
    EXPECT_EQ(m_sink.lines[0].substr(0, 17), "2 first.iet(40): ");
    m_host.answerSubsystem = true;
    Var({{"name", "w"}, {"system", "get_layer_info"}});
    EXPECT_EQ(Get("w"), "answered get_layer_info");
}

// Adds a temporary folder holding one file, check.dat, and makes it the host's save directory. It
// does not change the current directory; tests that need the folder as game data do so themselves
// and restore the old one.
class VarTagFiles : public VarTagTest {
protected:
    VarTagFiles() {
        // The fixture's address is part of the name, so two fixtures alive in one process cannot
        // share a folder.
        m_directory = fs::temp_directory_path() /
                      ("velmora_var_tag_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(m_directory);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before a test reads them.
        std::ofstream(m_directory / "check.dat", std::ios::binary) << "123456789";
        m_host.saveDirectory = m_directory.string();
    }
    ~VarTagFiles() override {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code error;
        fs::remove_all(m_directory, error);
    }
    fs::path m_directory;
};

TEST_F(VarTagFiles, FileCrcFormats) {
    // Plain files of the game folder (the current directory).
    const std::string previous = platform::GetCurrentDir();
    // SetCurrentDir returns false on success.
    ASSERT_FALSE(platform::SetCurrentDir(m_directory.string()));
    const std::string path = "check.dat";
    // Prefix and capitals are both on by default. The caps flag affects the digits only: the x of
    // "0x" stays small.
    const std::pair<std::map<std::string, std::string>, const char*> cases[] = {
        {{}, "0xCBF43926"},
        {{{"zerox", "0"}}, "CBF43926"},
        {{{"caps", "0"}}, "0xcbf43926"},
        {{{"zerox", "0"}, {"caps", "0"}}, "cbf43926"},
    };
    for (const auto& [flags, expected] : cases) {
        auto params = flags;
        params["file"] = path;
        VarR("file_crc", params);
        EXPECT_EQ(Get("r"), expected);
    }
    Var({{"name", "r"}, {"system", "file_crc"}, {"file", path + ".missing"}});
    EXPECT_EQ(Get("r"), "");
    // The current directory belongs to the whole process, so it is restored before the fixture's
    // destructor removes the folder.
    platform::SetCurrentDir(previous);
}

// The file functions answer for the game data and the save directory only.
TEST_F(VarTagFiles, FilesOutsideTheGameAreNotThere) {
    const std::string absolute = (m_directory / "check.dat").string();
    // Leads out of the folder and straight back in. The file does exist at this path and at the
    // absolute one, so a "0" comes from the form of the path and not from a missing file.
    const std::string up = "../" + m_directory.filename().string() + "/check.dat";
    const std::string previous = platform::GetCurrentDir();
    ASSERT_FALSE(platform::SetCurrentDir(m_directory.string()));
    for (const std::string& file : {absolute, up, std::string("/etc/passwd")}) {
        for (const char* save : {"0", "1"}) {
            // Without this, the "0" of the previous pass could stand in for an answer that was not
            // written.
            m_host.vars.Delete("e");
            Var({{"name", "e"}, {"system", "file_exist"}, {"file", file}, {"save", save}});
            EXPECT_EQ(Get("e"), "0") << file;
        }
        Var({{"name", "c"}, {"system", "file_crc"}, {"file", file}});
        EXPECT_EQ(Get("c"), "") << file;
        Var({{"name", "t"}, {"system", "file_update_time"}, {"file", file}});
        EXPECT_EQ(Get("t"), "noexist") << file;
    }
    platform::SetCurrentDir(previous);
}

TEST_F(VarTagFiles, FileExistInSaveDirectory) {
    Var({{"name", "r"}, {"system", "file_exist"}, {"file", "check.dat"}, {"save", "1"}});
    EXPECT_EQ(Get("r"), "1");
    // Without save="1" the save directory is not searched, so the same file is reported as absent.
    Var({{"name", "r"}, {"system", "file_exist"}, {"file", "check.dat"}});
    EXPECT_EQ(Get("r"), "0");
    // The name matches regardless of case, even on a file system that tells cases apart.
    Var({{"name", "r"}, {"system", "file_exist"}, {"file", "CHECK.DAT"}, {"save", "1"}});
    EXPECT_EQ(Get("r"), "1");
    Var({{"name", "r"}, {"system", "file_exist"}, {"file", "none.dat"}, {"save", "1"}});
    EXPECT_EQ(Get("r"), "0");
}

TEST_F(VarTagFiles, FileUpdateTime) {
    std::tm local{};
    // In std::tm years count from 1900 and months from 0, so 3 is April; tm_isdst = -1 leaves
    // daylight saving to mktime.
    local.tm_year = 2013 - 1900;
    local.tm_mon = 3;
    local.tm_mday = 5;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    fs::last_write_time(m_directory / "check.dat", std::chrono::file_clock::from_sys(when));
    // The current directory is unchanged here, so the file is found through the save directory,
    // without the save parameter that file_exist needs.
    Var({{"name", "r"}, {"system", "file_update_time"}, {"file", "check.dat"}, {"format", "yy-M-d"}});
    EXPECT_EQ(Get("r"), "13-4-5");
    Var({{"name", "r"}, {"system", "file_update_time"}, {"file", "check.dat"}});
    EXPECT_EQ(Get("r"), "2013/04/05 10:20:30");
    Var({{"name", "r"}, {"system", "file_update_time"}, {"file", "none.dat"}});
    EXPECT_EQ(Get("r"), "noexist");
}

TEST(VarTagHelpers, ElementTextAndScale) {
    CScriptBlock block("font", 3);
    block.params = {{"face", "a,b"}, {"size", "24"}};
    // Tag name and parameters are joined by commas in the order given, so a comma inside a value
    // must be escaped to keep the fields apart.
    EXPECT_EQ(FormatElementText(block), "font,face,a\\,b,size,24");
    // The scale has 16 fraction bits: 0x18000 / 0x10000 is 1.5, hence 150 percent.
    EXPECT_EQ(FixedToPercent(0x18000), 150);
    EXPECT_EQ(FixedToPercent(0x10000), 100);
    EXPECT_EQ(FixedToPercent(0x4000), 25);
}

}  // namespace
}  // namespace velmora
