// velmora-check run on small games written here, and on the sample game.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "findings.h"
#include "support/temp_dir.h"
#include "text/font_test_util.h"
#include "text/rft_test_writer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

struct SRun {
    // Stays -1 unless the tool exits normally, so a failed start or a crash matches none of the
    // expected statuses.
    int status = -1;
    std::string out;
};

// Runs the built tool through the shell and collects its standard output; standard error is thrown
// away. The string may hold several arguments, such as an option and a path.
SRun Tool(const std::string& args) {
    const std::string command = std::string(VELMORA_BINARY_DIR) + "/tools/check/velmora-check " + args + " 2>/dev/null";
    SRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
    // pclose returns a wait status, not an exit code. WEXITSTATUS means something only if
    // WIFEXITED holds, so a death by signal is reported as -1.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void Write(const fs::path& dir, const Files& files) {
    for (const auto& [name, text] : files) {
        // Names may contain folders, as story/part1.iet does, and ofstream does not create them.
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }
}

const char kSystemIni[] = "[WINDOWS]\nCHARSET=utf-8\n";

struct SCase {
    const char* what;
    Files files;
    // The tool's whole standard output, compared exactly, so the order of the findings counts as
    // well as their text.
    std::string expected;
    int status;
};

// Lays the case out as a game in a temporary directory of its own, runs the tool on it and
// compares output and status. The trace names the case when an expectation fails.
void ExpectFindings(const SCase& c) {
    SCOPED_TRACE(c.what);
    test::CTempDir dir("velmora_check_");
    Write(dir.Path(), c.files);
    // Added for each case, so the tables need not repeat it; the scripts with Japanese text depend
    // on its utf-8 setting.
    Write(dir.Path(), {{"system.ini", kSystemIni}});
    const SRun run = Tool(dir.Path().string());
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(run.status, c.status);
}

TEST(CheckTool, ReportsEachKindOfMistake) {
    // A status of 1 goes with at least one error line, 0 with none. Findings are ordered by file
    // and then by line, hence b.iet and c.iet before main.iet. Values such as $f are known only
    // when the game runs, so they raise no finding. Macros count as known tags if they come from
    // macro.iet or from a file named by [macroadd], which is why [say] and [shout] pass and
    // [frobnicate] does not. A picture named none is an error unless, as in the last [lyc], size
    // and color are given.
    const SCase cases[] = {
        {"a clean game",
         {{"main.iet", "*start\n[jump label=start]\n[call file=sub label=a]\n@\n"}, {"sub.iet", "*a\n[return]\n"}},
         "",
         0},
        {"jumps to files and labels that do not exist",
         {{"main.iet",
           "*here\n[jump file=nowhere.iet]\n[call file=sub label=b]\n[link label=gone]x[/link]\n"
           "[jump file=$f label=$l]\n[call label=here]\n"},
          {"sub.iet", "*a\n"}},
         "main.iet:2: error: [jump] script nowhere.iet not found\n"
         "main.iet:3: error: [call] label b not found in sub.iet\n"
         "main.iet:4: error: [link] label gone not found in main.iet\n",
         1},
        {"unknown tags and macros",
         {{"main.iet", "[macroadd file=extra.iet]\n[say]\n[shout]\n[frobnicate]\n"},
          {"macro.iet", "*say\n[return]\n"},
          {"extra.iet", "*shout\n[return]\n"}},
         "main.iet:4: error: unknown tag [frobnicate]\n",
         1},
        {"if and loop left open",
         {{"main.iet", "[if estimate=1]\n[var name=a data=1]\n"},
          {"b.iet", "[loop estimate=1]\n@\n"},
          {"c.iet", "[if estimate=1]\n@\n[else]\n@\n"}},
         "b.iet:1: error: [loop] without [/loop]\n"
         "c.iet:1: error: [if] without [/if]\n"
         "main.iet:1: error: [if] without [/if]\n",
         1},
        {"pictures, sounds and movies, found with the loaders' extensions and in any case",
         {{"main.iet",
           "[lyc id=a file=Image/BG]\n[lyc id=b file=none]\n[trans type=2 rule=wipe]\n"
           "[splay file=music]\n[seplay file=hit.wav]\n[voice file=$v]\n[video file=op]\n"
           "[video file=intro.mkv]\n[lyc id=c file=none width=8 height=8 color=ff0000]\n"},
          {"image/bg.png", "x"},
          {"wipe.JPG", "x"},
          {"music.ogg", "x"},
          {"op.mja", "x"}},
         "main.iet:2: error: [lyc file=none] picture not found\n"
         "main.iet:5: error: [seplay file=hit.wav] sound not found\n"
         "main.iet:8: error: [video file=intro.mkv] movie not found\n",
         1},
        {"names in another case and in sub-folders",
         {{"main.iet", "[jump file=Story/Part1 label=go]\n"}, {"story/part1.iet", "*go\n"}},
         "",
         0},
    };
    for (const SCase& c : cases) ExpectFindings(c);
}

// A pre-rendered font of 24 pixels whose digit 1 is 10 pixels wide (and
// its A, which tells that the file is a font).
std::string DigitFont() {
    // Each pixel is 255, so the glyph fills its full 10 by 24 pixels and widths are easy to add
    // up: n characters take 10n pixels.
    const auto glyph = test::GreyPng(10, 24, [](int, int) { return 255; });
    const auto bytes = test::MakeRftBytes('1', false, {{'1', glyph}, {'A', glyph}});
    // Files holds strings, so the font's bytes are copied into one; the length is taken from the
    // iterators, and zero bytes survive.
    return std::string(bytes.begin(), bytes.end());
}

// Lines of 24 pixels (no ruby), ten digits to a line, two lines to a page.
const char kDigitLayer[] = "[font face=digits size=24 rubysize=0 width=100 height=48]\n";
const char kOverflow[] = "main.iet:3: warning: text overflows the message layer's page (100x48)\n";

TEST(CheckTool, ReportsMissingFontFilesAndOverflowingPages) {
    ASSERT_FALSE(test::GothicFile().empty()) << "IPAGothic is not installed (scripts/setup.sh)";
    std::ifstream in(test::GothicFile(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string gothic((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The font lookups of this process are done.
    FcFini();
    const std::string digits = DigitFont();
    // A string rather than a char array, so that the cases can join it to literals with +.
    const std::string layer = kDigitLayer;
    const SCase cases[] = {
        {"font files that are missing; installed faces and files present in another case are not",
         {{"main.iet",
           "[font face=fonts/missing.ttf]\n[fontdefault rubyface=@none.OTF]\n[font face=\"MS Gothic\"]\n"
           "[font face=fonts/gothic.ttf rubyface=@fonts/gothic.ttf]\n[font face=$f]\n[font face=digits]\n"},
          {"Fonts/Gothic.TTF", gothic},
          {"digits_24.rft", digits}},
         "main.iet:1: error: [font face=fonts/missing.ttf] font not found\n"
         "main.iet:2: error: [fontdefault rubyface=@none.OTF] font not found\n",
         1},
        {"a page that just fits: two full lines",
         {{"main.iet", layer + "1111111111\n1111111111\n@\n[rp]\n11111\n[rt]\n11111\n"}, {"digits_24.rft", digits}},
         "",
         0},
        {"one character more overflows, at the line that prints it",
         {{"main.iet", layer + "11111111111111111111\n1\n@\n"}, {"digits_24.rft", digits}},
         kOverflow,
         0},
        {"a third line overflows; a page break starts a new page",
         {{"main.iet", layer + "1[rt]1\n[rt]1\n[rp]\n1[rt]1\n"}, {"digits_24.rft", digits}},
         kOverflow,
         0},
        {"a word wider than the page is dropped, and the page goes on",
         {{"main.iet", layer + "1AAAAAAAAAAA\n1111111111\n11111111111\n"}, {"digits_24.rft", digits}},
         "main.iet:2: error: text wider than the message layer's page is dropped (100x48)\n"
         "main.iet:4: warning: text overflows the message layer's page (100x48)\n",
         1},
        {"a line taller than the page never shows",
         {{"main.iet", "[font face=digits size=24 rubysize=0 width=100 height=20]\n1\n"}, {"digits_24.rft", digits}},
         "main.iet:2: error: text taller than the message layer's page never shows (100x20)\n",
         1},
        {"the file font of another case lays out the page: 2 x 2 characters of 20 pixels",
         {{"main.iet", "[font face=fonts/gothic.ttf size=20 rubysize=0 width=40 height=40]\nあいう\nえお\n"},
          {"Fonts/Gothic.TTF", gothic}},
         "main.iet:3: warning: text overflows the message layer's page (40x40)\n",
         0},
        {"nothing is said when the font is an installed one",
         {{"main.iet", "[font face=\"MS Gothic\" size=24 rubysize=0 width=100 height=48]\n1[rt]1[rt]1\n"}},
         "",
         0},
        {"nothing is said when the size is computed, or after a label the game jumps to",
         {{"main.iet",
           layer + "[font height=$h]\n1[rt]1[rt]1\n[rp]\n" + layer + "*again\n1[rt]1[rt]1\n[jump label=again]\n"},
          {"digits_24.rft", digits}},
         "",
         0},
        {"nothing is said in a game with Lua code, which can take tags out of the script",
         {{"main.iet", layer + "1[rt]1[rt]1\n[calllua function=f]\n"}, {"digits_24.rft", digits}},
         "",
         0},
        {"nothing is said in a script the game may enter with text on the page",
         {{"main.iet", "[jump file=story]\n"}, {"story.iet", layer + "1[rt]1[rt]1\n"}, {"digits_24.rft", digits}},
         "",
         0},
    };
    for (const SCase& c : cases) ExpectFindings(c);
}

TEST(CheckTool, ReportsParseErrorsAtTheirLines) {
    test::CTempDir dir("velmora_check_");
    Write(dir.Path(), {{"system.ini", kSystemIni}, {"main.iet", "@\n\n[/if]\n"}});
    const SRun run = Tool(dir.Path().string());
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // wording of the parser's message open.
    EXPECT_EQ(run.out.rfind("main.iet:3: error: ", 0), 0u) << run.out;
    EXPECT_EQ(run.status, 1);
}

TEST(CheckTool, ReadsAnArchive) {
    test::CTempDir dir("velmora_check_");
    Write(dir.Path() / "src", {{"main.iet", "[jump file=sub label=b]\n"}, {"sub.iet", "*a\n"}});
    // The settings file lies beside the archive and is not packed into it.
    Write(dir.Path(), {{"system.ini", kSystemIni}});
    const std::string pack = std::string(VELMORA_BINARY_DIR) + "/tools/pack/velmora-pack create " +
                             (dir.Path() / "game.pfs").string() + " " + (dir.Path() / "src").string() +
                             " >/dev/null 2>&1";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    // With the sources gone the scripts can come only from the archive, so the finding proves that
    // the tool read it.
    fs::remove_all(dir.Path() / "src");
    const SRun run = Tool((dir.Path() / "game.pfs").string());
    EXPECT_EQ(run.out, "main.iet:1: error: [jump] label b not found in sub.iet\n");
    EXPECT_EQ(run.status, 1);
}

// A minimal reader of the array of flat objects the tool writes.
std::vector<std::map<std::string, std::string>> ReadJson(const std::string& text) {
    std::vector<std::map<std::string, std::string>> out;
    size_t i = 0;
    // The cast matters: isspace is undefined for a negative char, which bytes above 127 become
    // where char is signed.
    auto skip = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    auto value = [&]() -> std::string {
        skip();
        std::string s;
        if (text[i] != '"') {
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) s += text[i++];
            return s;
        }
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] != '\\') {
                s += text[i];
                continue;
            }
            // n, t and u have a meaning of their own; any other escaped character, such as a quote
            // or a backslash, stands for itself.
            const char e = text[++i];
            if (e == 'n')
                s += '\n';
            else if (e == 't')
                s += '\t';
            else if (e == 'u') {
                // Four hex digits become a single char: 0001 gives the byte 1. The extra step of 4
                // passes the digits, and the loop's own ++i passes the u.
                s += static_cast<char>(std::stoi(text.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else
                s += e;
        }
        // Steps over the closing quote.
        ++i;
        return s;
    };
    skip();
    EXPECT_EQ(text[i++], '[');
    skip();
    while (i < text.size() && text[i] == '{') {
        ++i;
        std::map<std::string, std::string> object;
        while (true) {
            std::string key = value();
            skip();
            EXPECT_EQ(text[i++], ':');
            object[key] = value();
            skip();
            // Consumes the separator in either case: a closing brace ends the object, a comma
            // leads on to the next key.
            if (text[i++] == '}') break;
        }
        out.push_back(object);
        skip();
        if (text[i] == ',') ++i;
        skip();
    }
    EXPECT_EQ(text[i++], ']');
    return out;
}

TEST(CheckTool, JsonReadsBackAsTheFindings) {
    // The first finding carries what JSON has to escape: quotes, a backslash, a tab and a control
    // character. Its true flag must come out as "error", the second's false as "warning".
    const std::vector<check::SFinding> findings = {{"a \"b\".iet", 3, true, "back\\slash\ttab\x01"},
                                                   {"c.iet", 12, false, "plain"}};
    const auto objects = ReadJson(check::FormatJson(findings));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].at("file"), "a \"b\".iet");
    EXPECT_EQ(objects[0].at("line"), "3");
    EXPECT_EQ(objects[0].at("severity"), "error");
    EXPECT_EQ(objects[0].at("message"), "back\\slash\ttab\x01");
    EXPECT_EQ(objects[1].at("severity"), "warning");
    // No findings still make a valid document, an empty array.
    EXPECT_EQ(check::FormatJson({}), "[]\n");

    test::CTempDir dir("velmora_check_");
    Write(dir.Path(), {{"system.ini", kSystemIni},
                       {"main.iet", kDigitLayer + std::string("1[rt]1[rt]1\n[frob]\n[font face=gone.ttf]\n")},
                       {"digits_24.rft", DigitFont()}});
    const SRun run = Tool("--json " + dir.Path().string());
    EXPECT_EQ(run.status, 1);
    const auto game = ReadJson(run.out);
    ASSERT_EQ(game.size(), 3u);
    EXPECT_EQ(game[0].at("line"), "2");
    EXPECT_EQ(game[0].at("severity"), "warning");
    EXPECT_EQ(game[0].at("message"), "text overflows the message layer's page (100x48)");
    EXPECT_EQ(game[1].at("message"), "unknown tag [frob]");
    EXPECT_EQ(game[2].at("line"), "4");
    EXPECT_EQ(game[2].at("message"), "[font face=gone.ttf] font not found");
}

TEST(CheckTool, TheSampleGameIsClean) {
    const SRun run = Tool(std::string(VELMORA_SOURCE_DIR) + "/demo");
    // Empty output rules out warnings too, which the status alone would not show.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
}

TEST(CheckTool, RefusesWhatIsNotAGame) {
    // Status 2 separates a run that could not be made from one that found mistakes: a path that
    // does not exist, no argument at all, and an unknown option.
    EXPECT_EQ(Tool("/nonexistent/game").status, 2);
    EXPECT_EQ(Tool("").status, 2);
    EXPECT_EQ(Tool("--bogus x").status, 2);
}

}  // namespace
}  // namespace velmora
